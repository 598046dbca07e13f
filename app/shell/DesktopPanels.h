#pragma once
// The panels' seam over the surfaces that exist: the palette, the caret picker, the double tap
// of Ctrl, the floating pill, the Organize Capture panel and the welcome tour, each through its
// installed controller. Sync is a stand-in until it is built. It also fills the
// palette hooks the other surfaces read (the caret picker does not open over the palette, the
// capture toast sits above it and opens it, the pill's menu toggles it).
//
// Identity over the installed controllers, which must be installed before it is made and
// outlive it. Main thread only.

#include <functional>

#include "app/shell/AppPanels.h"

namespace app {

class DesktopPanels final : public StandInPanels {
public:
    // `togglePalette` is the palette hot key's toggle (the pill's menu runs it).
    explicit DesktopPanels(std::function<void()> togglePalette);

    bool isPaletteVisible() const override;
    void showPalette() override;
    void closePalette() override;
    bool isCaretPickerVisible() const override;
    void showCaretPicker() override;
    void closeCaretPicker() override;
    void startDoubleTap(std::function<void()> handler) override;
    void showPill() override;
    void hidePill() override;
    void showOrganize(const core::ClipItem& item, OrganizeField field,
                      std::function<void()> onDone) override;
    void showTourIfNeeded() override;
    void showTourFromStart() override;
};

}  // namespace app
