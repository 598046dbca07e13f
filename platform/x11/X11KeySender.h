#pragma once
// KeySender over XTest, on a worker thread with its own X connection, so the pauses of a script
// and the round trips of a key-map change never hold the GUI thread.
//
// Presses use the keycode the current key map gives the key; a key the map lacks is typed like
// text. Text is typed through spare keycodes (those the map leaves empty): a run of characters
// is mapped onto them in one key-map change, pressed, and the map is put back when the text is
// done. Clients fetch the new map when they see the change, so the next change waits at least
// 3 ms per character just sent; faster, clients read earlier keys with the later map and the
// text arrives garbled.
//
// Trusted when the display offers XTest (there is no permission prompt on X11).
//
// Identity type; thread-safe. The destructor lets the running script finish and drops the
// scripts that have not begun (their completions do not run).

#include <memory>
#include <string>

#include "platform/KeySender.h"

namespace platform::x11 {

class X11KeySender : public KeySender {
public:
    // Connects to `displayName` (empty: $DISPLAY) and starts the worker.
    explicit X11KeySender(const std::string& displayName = {});
    ~X11KeySender() override;
    X11KeySender(const X11KeySender&) = delete;
    X11KeySender& operator=(const X11KeySender&) = delete;

    bool isTrusted() const override;
    void requestTrust() override {}
    void send(KeyScript script, Completion completion = {}) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
