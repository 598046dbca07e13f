#pragma once
// The FocusTracker over AT-SPI, the desktop's accessibility bus. It follows
// "object:state-changed:focused" events on a thread of its own, with its own GLib main context,
// so it neither depends on the GUI thread's event dispatcher nor blocks it while an application
// is slow to describe its element; every libatspi call happens on that thread.
//
// GTK applications register on the bus by themselves; Qt applications only when their
// accessibility is switched on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, or the bus's IsEnabled set by
// an assistive tool). The tracker does not switch it on for the whole desktop.
//
// Identity type. start() and stop() on one thread (the main one); focused() from any thread;
// caretBounds() and focusedTextGeometry() each wait at most `answerTimeout` seconds.

#include <memory>

#include "platform/FocusTracker.h"

namespace platform::x11 {

class AtspiFocusTracker final : public FocusTracker {
public:
    explicit AtspiFocusTracker(double answerTimeout = 0.25);
    ~AtspiFocusTracker() override;
    AtspiFocusTracker(const AtspiFocusTracker&) = delete;
    AtspiFocusTracker& operator=(const AtspiFocusTracker&) = delete;

    bool start() override;
    void stop() override;
    bool isRunning() const override;
    std::optional<FocusedElement> focused() const override;
    std::optional<ScreenRect> caretBounds() override;
    std::optional<FocusedTextGeometry> focusedTextGeometry() override;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::x11
