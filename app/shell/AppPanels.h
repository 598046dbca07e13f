#pragma once
// The seam between the application delegate and the surfaces that are built apart from it: the
// palette, the caret picker with its double tap of Ctrl, the floating pill, the Organize Capture
// panel, the welcome tour, and sync. `main` hands the delegate one AppPanels wired to each real
// controller that exists and to a stand-in for the rest; tests pass a recording one.
//
// StandInPanels is what stands in for a surface that is not built: showing it puts one HUD line
// up saying so ("The palette is not built yet"), it is never visible, and sync is unavailable.
//
// Interfaces; main thread only.

#include <functional>
#include <string>

#include "core/ClipItem.h"

namespace app {

// The Organize Capture panel's first focused field.
enum class OrganizeField { tags, pinboard };

class SyncControl {
public:
    virtual ~SyncControl() = default;
    // Whether sync can run in this build at all; the launch and the setting's hook call start()
    // and stop() only when it can.
    virtual bool isAvailable() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class AppPanels {
public:
    virtual ~AppPanels() = default;

    virtual bool isPaletteVisible() const = 0;
    virtual void showPalette() = 0;
    virtual void closePalette() = 0;

    virtual bool isCaretPickerVisible() const = 0;
    // Does nothing while the palette is visible.
    virtual void showCaretPicker() = 0;
    virtual void closeCaretPicker() = 0;
    // Starts the double tap of Ctrl, which runs `handler` on the main thread.
    virtual void startDoubleTap(std::function<void()> handler) = 0;

    virtual void showPill() = 0;
    virtual void hidePill() = 0;

    // Opens the Organize Capture panel on `item`; `onDone` runs once it is saved or skipped.
    virtual void showOrganize(const core::ClipItem& item, OrganizeField field,
                              std::function<void()> onDone) = 0;

    // The tour at its saved step unless it was finished or dismissed.
    virtual void showTourIfNeeded() = 0;
    // The tour from its first step, unless it is on screen already.
    virtual void showTourFromStart() = 0;

    virtual SyncControl& sync() = 0;
};

class UnavailableSync final : public SyncControl {
public:
    bool isAvailable() const override { return false; }
    void start() override {}
    void stop() override {}
};

// Every surface as a stand-in. Override the members whose surface exists.
class StandInPanels : public AppPanels {
public:
    bool isPaletteVisible() const override { return false; }
    void showPalette() override;
    void closePalette() override {}
    bool isCaretPickerVisible() const override { return false; }
    void showCaretPicker() override;
    void closeCaretPicker() override {}
    void startDoubleTap(std::function<void()>) override {}
    void showPill() override;
    void hidePill() override {}
    void showOrganize(const core::ClipItem&, OrganizeField, std::function<void()> onDone) override;
    void showTourIfNeeded() override {}
    void showTourFromStart() override;
    SyncControl& sync() override { return sync_; }

    // The line a stand-in shows for `surface` ("palette" -> "The palette is not built yet").
    static std::string notBuiltLine(const std::string& surface);

private:
    UnavailableSync sync_;
};

}  // namespace app
