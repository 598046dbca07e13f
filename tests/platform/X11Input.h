#pragma once
// Test-side input on a private Xvfb display: presses that come from the server's own keyboard
// and mouse devices (as a person's would, not from XTest's virtual devices), synthetic XTest
// presses (as another program's would), and a wait for the keyboard focus. Identity type; one
// per test, on the test's thread.

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/Timeouts.h"

namespace testsupport {

class X11Input {
public:
    X11Input();  // connects to $DISPLAY
    ~X11Input();
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    bool ok() const;

    // The keycode of a keysym in the current map (0 when absent).
    unsigned keycode(unsigned long keysym) const;

    // Key down / up on the physical keyboard device ("Xvfb keyboard").
    void userKey(unsigned keycode, bool down);
    void userTap(unsigned keycode);
    // A button press and release on the physical mouse device.
    void userClick(unsigned button);
    // Key down / up through XTest's virtual keyboard, as a program would inject it.
    void injectedKey(unsigned keycode, bool down);
    void injectedTap(unsigned keycode);
    // Gives an empty keycode the keysym (on every level) and returns it; 0 when none is free.
    unsigned mapSpareKeycode(unsigned long keysym);
    // Sets the keysym of a keycode (both levels), as a layout change would.
    void setKeysym(unsigned keycode, unsigned long keysym);
    // The first keysym of a keycode (0 when it has none).
    unsigned long keysymAt(unsigned keycode);
    // Moves the pointer (XTest).
    void movePointer(int x, int y);
    // The server's auto-repeat: first repeat after `delayMs`, then one every `intervalMs`.
    void setRepeatRate(unsigned delayMs, unsigned intervalMs);

    // Waits until the keyboard focus is `window` (or inside it); false after the timeout.
    bool waitForFocus(std::uint32_t window, double timeoutSeconds = testsupport::kWaitSeconds);
    // Gives the focus to `window` directly (no window manager needed).
    void focus(std::uint32_t window);
    // Round trip to the server.
    void sync();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
