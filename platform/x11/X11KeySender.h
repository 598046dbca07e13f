#pragma once
// KeySender over XTest, on a worker thread with its own X connection, so the pauses of a script
// and the round trips of a key-map change never hold the GUI thread.
//
// Presses use the keycode the current key map gives the key; a key the map lacks is typed like
// text. A character of text that the layout has on its first group's plain or Shift level is
// typed with that key (and Shift): nothing changes in the map, so nothing can race. Any other
// character goes through a spare keycode (one the map leaves empty) lent to it: a character
// already lent is pressed again; new ones take free spares, or those idle longest, a batch at a
// time, and are pressed once the server has applied the change. A client rereads the map when it
// handles the change notice, possibly well after later keys were sent, so a keycode gets another
// keysym only once the client has presumably handled its last press (an estimate of the backlog
// of notices and keys, plus a margin), and the lent keycodes are emptied again only after a
// second of idleness. Characters go out at least 3 ms apart; faster, clients drop keys. Held
// modifiers (the user's Ctrl or Shift) are released before each character.
//
// Every key event it injects is noted in `sentKeys` (when given) first, so the key monitors
// sharing that record drop our own keys and nothing else.
//
// Trusted when the display offers XTest (there is no permission prompt on X11).
//
// Identity type; thread-safe. The destructor lets the running script finish, drops the scripts
// that have not begun (their completions do not run) and empties the lent keycodes. Without a
// display, send() runs the completion at once on the caller's thread.

#include <memory>
#include <string>

#include "platform/KeySender.h"
#include "platform/x11/SentKeys.h"

namespace platform::x11 {

class X11KeySender : public KeySender {
public:
    // Connects to `displayName` (empty: $DISPLAY) and starts the worker.
    explicit X11KeySender(const std::string& displayName = {},
                          std::shared_ptr<SentKeys> sentKeys = {});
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
