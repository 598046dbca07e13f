#pragma once
// HotKeyBackend over passive key grabs on the root window, on a connection of its own.
//
// A combination is grabbed four times, with and without Num Lock and Caps Lock, because X
// matches a grab's modifiers exactly and those two locks are part of the state. If another
// client holds any of the four the server refuses the grab (BadAccess): the grabs already made
// are dropped again and the claim reports "already taken".
//
// Presses reach the handler from the Qt event loop (a socket notifier on the connection), so a
// QCoreApplication must exist and the backend lives on its thread. A held key repeats as
// further presses without releases (the server's detectable auto-repeat); only the first press
// of each hold is delivered.
//
// Identity type; main thread only.

#include <memory>
#include <string>

#include "platform/HotKeyBackend.h"

namespace platform::x11 {

class X11HotKeyBackend : public HotKeyBackend {
public:
    // Connects to `displayName` (empty: $DISPLAY). Without a display every claim fails.
    explicit X11HotKeyBackend(const std::string& displayName = {});
    ~X11HotKeyBackend() override;
    X11HotKeyBackend(const X11HotKeyBackend&) = delete;
    X11HotKeyBackend& operator=(const X11HotKeyBackend&) = delete;

    void setPressHandler(PressHandler handler) override;
    HotKeyRegistration registerHotKey(KeyCombo combo, HotKeyId id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
