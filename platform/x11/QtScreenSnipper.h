#pragma once
// ScreenSnipper as a Qt overlay: every screen is grabbed first, and one frameless window per
// screen, above every other window and outside the window manager's control, shows the grab
// dimmed and takes the mouse and the keyboard. Dragging draws the selection at full brightness
// with its size in pixels; releasing saves that part of the grab (at the screen's pixel
// resolution) as PNG. Escape, a click without a drag, or a second button cancels.
//
// Needs a QGuiApplication. Identity type; main thread only.

#include <QPointer>

#include <memory>
#include <vector>

#include "platform/ScreenSnipper.h"

class QWindow;

namespace platform::x11 {

class SnipWindow;

class QtScreenSnipper final : public ScreenSnipper {
public:
    QtScreenSnipper();
    ~QtScreenSnipper() override;

    bool begin(const std::string& destination, Finished finished) override;
    bool isActive() const { return active_; }

    // Called by the overlay windows.
    void finish(SnipWindow* window, const QRect* selection);

private:
    void close();

    bool active_ = false;
    bool closing_ = false;
    std::string destination_;
    Finished finished_;
    std::vector<std::unique_ptr<SnipWindow>> windows_;
};

}  // namespace platform::x11
