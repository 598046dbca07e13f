#pragma once
// DoubleTapCommandMonitor: recognises two quick taps of Ctrl alone, in any application, and runs
// one callback (the caret picker's toggle). It never consumes anything.
//
// It is fed from two places, each event once: a KeyMonitor of its own (other applications; the
// monitor leaves out what is typed into our windows) and the key and mouse events that reach our
// own windows, taken at the window before any widget sees them.
//
// "Ctrl alone" means the held modifiers are exactly Ctrl: an engaged Caps Lock is reported with
// them and blocks, as do Shift, Alt and Super; NumLock is never reported. Taps are counted press
// to press within 0.35 s of uptime; a key typed, a chord with Ctrl, or a mouse press while Ctrl
// is held (Ctrl+click is an everyday gesture here) interrupts the pair.
//
// Identity with one instance, installed by the application. The monitor and the clock must
// outlive it. Main thread only.

#include <functional>

#include <QObject>

#include "platform/KeyMonitor.h"

namespace base {
class Clock;
}

namespace app {

class DoubleTapCommandMonitor : public QObject {
public:
    static constexpr double kWindow = 0.35;

    DoubleTapCommandMonitor(platform::KeyMonitor& monitor, base::Clock& clock);
    ~DoubleTapCommandMonitor() override;

    static DoubleTapCommandMonitor& shared();
    static void install(DoubleTapCommandMonitor* monitor);

    // Read at the moment of a double tap.
    std::function<void()> onDoubleTap;

    // Stops, then listens to the key monitor and to our own windows. Calling it again replaces
    // the listening rather than adding more.
    void start();
    void stop();
    bool isListening() const { return listening_; }

    // The state machine, for one event.
    void handle(const platform::KeyMonitorEvent& event);

    double lastTap() const { return lastTap_; }
    bool commandWasDown() const { return commandWasDown_; }
    bool interrupted() const { return interrupted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::KeyMonitor& monitor_;
    base::Clock& clock_;
    bool listening_ = false;
    double lastTap_ = 0;
    bool commandWasDown_ = false;
    bool interrupted_ = false;
};

}  // namespace app
