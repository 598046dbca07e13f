#pragma once
// KeyMonitor over XInput 2 raw events on the root window, with a connection of its own.
//
// Raw events report every key and button of every device, whichever window has the focus and
// even while another client grabs the keyboard, without taking anything from the application
// that receives the key. They carry the slave device they came from. Keys from XTest's virtual
// device are what programs inject: xdotool, on-screen keyboards and remote-desktop servers type
// there for a person and are reported; this program's own key sender does too, and its keys,
// noted in the SentKeys record the two share, are dropped (so an expansion never feeds the
// expander). Without a record nothing synthetic is dropped.
//
// Raw events carry no modifier state, so the monitor keeps its own xkbcommon state from the
// reported key presses and releases (started from the server's state, rebuilt when the
// key map changes), and turns keys into characters with it and with the locale's compose table.
// Keys and modifier changes are dropped while the keyboard focus is one of this process's Qt
// windows (one focus query per key).
//
// Raw events carry none of the server's auto-repeats either. The monitor counts them from the
// server's repeat settings (delay, interval, the keys that repeat) and reports them when the
// repeat ends: when the key goes up, or before the next repeating key that goes down. The count
// is what the settings give, so a server that falls behind its own timer makes fewer.
//
// Events reach the handler from the Qt event loop (a socket notifier), so a QGuiApplication must
// exist and the monitor lives on its thread. Identity type; main thread only.

#include <memory>
#include <string>

#include "platform/KeyMonitor.h"
#include "platform/x11/SentKeys.h"

namespace platform::x11 {

class X11KeyMonitor : public KeyMonitor {
public:
    // start() connects to `displayName` (empty: $DISPLAY); `sentKeys` is the record of this
    // program's key sender.
    explicit X11KeyMonitor(std::string displayName = {}, std::shared_ptr<SentKeys> sentKeys = {});
    ~X11KeyMonitor() override;
    X11KeyMonitor(const X11KeyMonitor&) = delete;
    X11KeyMonitor& operator=(const X11KeyMonitor&) = delete;

    void setHandler(Handler handler) override;
    bool start() override;
    void stop() override;
    bool isRunning() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
