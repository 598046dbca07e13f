#pragma once
// KeySender over XTest, on a worker thread with its own X connection, so the pauses of a script
// and the round trips of a key-map change never hold the GUI thread.
//
// Presses use the keycode the current key map gives the key; a key the map lacks is typed like
// text. Text is typed through spare keycodes (those the map leaves empty), each lent to one
// character at a time: a character already lent is pressed again, a new one takes a free spare
// or the one used longest ago. Clients read the new map when they handle the change notice,
// possibly after later keys were sent, so a keycode gets another keysym only well after its
// last press, and the lent keycodes are emptied again only after a second of idleness.
// Characters go out at least 3 ms apart; faster, clients drop keys.
//
// Trusted when the display offers XTest (there is no permission prompt on X11).
//
// Identity type; thread-safe. The destructor lets the running script finish, drops the scripts
// that have not begun (their completions do not run) and empties the lent keycodes. Without a
// display, send() runs the completion at once on the caller's thread.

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
