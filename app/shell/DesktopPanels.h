#pragma once
// The panels' seam over the surfaces that exist: the palette, the caret picker, the double tap
// of Ctrl, the floating pill, the Organize Capture panel and the welcome tour, each through its
// installed controller, and sync through SyncService. It also fills the palette hooks the other
// surfaces read (the caret picker does not open over the palette, the capture toast sits above
// it and opens it, the pill's menu toggles it).
//
// Identity over the installed controllers, which must be installed before it is made and
// outlive it. Main thread only.

#include <functional>

#include "app/shell/AppPanels.h"

namespace app {

// Sync as the delegate and the settings hook see it: this build always has it; whether a server
// and a password are set is start()'s test, which says what is missing in the status line.
class ServiceSync final : public SyncControl {
public:
    bool isAvailable() const override { return true; }
    void start() override;
    void stop() override;
};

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
    SyncControl& sync() override { return sync_; }

private:
    ServiceSync sync_;
};

}  // namespace app
