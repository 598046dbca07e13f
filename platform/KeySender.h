#pragma once
// Synthetic keyboard input into whatever application has the keyboard: the paste service's
// Ctrl+V (Ctrl+Shift+V in a terminal) and the keyword expander's Delete presses, typed text,
// Left presses and completing key.
//
// Callers hand over a whole script (presses, text, pauses) with send(); scripts run one after
// another, in the order they were sent, on the sender's own thread, so two scripts never
// interleave and the pauses are never slept on the caller's thread. send() returns at once.
//
// Before each press and each piece of text the sender releases the modifiers the user still
// holds (the Ctrl and Super of the hot key that started the paste), so the target sees exactly
// the combination of the script. Text is typed character by character, whatever the layout,
// with the pacing the display needs to deliver every character intact; a line feed types Return
// and a tab types Tab, other control characters are skipped.
//
// isTrusted() says whether synthetic input can be delivered at all (the platform's permission
// for it); requestTrust() asks the user for it where the platform has such a prompt.
//
// Thread-safe: any thread may call send(), isTrusted() and requestTrust(). The completion of a
// script runs on the sender's thread once its last step is done; callers hop to their own thread.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Keys.h"

namespace platform {

// One step of a script. A value.
struct KeyStep {
    enum class Kind : std::uint8_t {
        press,  // the combination: modifiers down, key down, key up, modifiers up
        text,   // the text, typed exactly
        pause,  // a wait before the next step
    };

    Kind kind = Kind::pause;
    KeyCombo combo;                        // press
    std::string text;                      // text, UTF-8
    std::chrono::microseconds duration{};  // pause

    static KeyStep press(KeyCombo combo) { return KeyStep{Kind::press, combo, {}, {}}; }
    static KeyStep press(Key key) { return press(KeyCombo{key, 0}); }
    static KeyStep type(std::string text) { return KeyStep{Kind::text, {}, std::move(text), {}}; }
    static KeyStep pause(std::chrono::microseconds duration) {
        return KeyStep{Kind::pause, {}, {}, duration};
    }

    bool operator==(const KeyStep&) const = default;
};

using KeyScript = std::vector<KeyStep>;

// A readable form of a step for test expectations: "press Ctrl+V", "type \"héllo\"",
// "pause 2000us". Holds the typed text: never log it.
std::string describe(const KeyStep& step);

class KeySender {
public:
    using Completion = std::function<void()>;

    virtual ~KeySender() = default;

    // Whether synthetic input reaches other applications here.
    virtual bool isTrusted() const = 0;

    // Asks the user to allow synthetic input, where the platform has a prompt for that.
    virtual void requestTrust() = 0;

    // Queues `script` behind the scripts sent before it. `completion` (may be empty) runs after
    // the last step, also when some step could not be delivered (a key the display lacks is
    // skipped without a message).
    virtual void send(KeyScript script, Completion completion = {}) = 0;
};

}  // namespace platform
