#pragma once
// The global keyboard stream: every key the user presses in another application, every change
// of the held modifiers, and every mouse-button press, whichever application is in front. It
// serves the keyword expander (typed characters, editing keys, clicks that move the caret), the
// clipboard watcher's copy window (Ctrl+C in a terminal) and the double tap of Ctrl.
//
// The monitor only listens: events still reach their application untouched. Two kinds of input
// are never reported: keys and modifier changes made while one of this program's own windows
// has the keyboard (those reach our widgets through the toolkit instead), and the keys this
// program's own key sender injects, so an expansion never feeds the expander. Keys other programs
// inject (on-screen keyboards, remote-desktop servers, xdotool) type for a person and are
// reported like the keyboard's. Mouse presses are reported wherever they land.
//
// Key-down events follow the design's shape: a modifier key on its own is not a key-down but a
// modifier change; a held key's auto-repeats are key-downs with `isRepeat` set. A backend that
// cannot see the repeats as they happen reports them once the repeat has ended, before any
// later key; their number may then be off by a few.
//
// One instance serves one consumer, as one event-monitor registration would: setHandler()
// replaces the handler and stop() ends the stream for everyone holding that instance. So the
// application gives each consumer (expander, clipboard watcher, double tap) a monitor of its own.
//
// Main thread only: start(), stop() and setHandler() are called there and the handler runs there
// (from the event loop), never from inside start() or stop().

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/Keys.h"

namespace platform {

struct KeyMonitorEvent {
    enum class Type : std::uint8_t {
        keyDown,           // a key that is not a modifier went down (or repeated)
        modifiersChanged,  // the held modifiers (or the Caps Lock state) changed
        mousePress,        // a mouse button went down anywhere on the screen
    };

    Type type = Type::keyDown;

    // The held modifiers at the moment of the event, Caps Lock included while it is engaged.
    // For a key-down: those held with the key. For a modifier change: the set after the change.
    Modifiers modifiers = 0;

    // Key-down only. The key when it is one the program names (letters by the character they
    // type on the current layout, or on the first Latin layout when the current one types
    // another script, so Ctrl+C is found on a Cyrillic layout too); none for any other key.
    std::optional<Key> key;

    // Key-down only. What the key types, UTF-8, after dead keys and compose sequences: empty for
    // a dead key or an unfinished compose sequence, and for keys that type nothing (arrows,
    // function keys); the finished sequence arrives with the key that ends it. Control
    // characters are reported as the layout gives them (Return "\r", Tab "\t", BackSpace "\b",
    // Escape "\x1b", Delete "\x7f"). Never logged.
    std::string characters;

    // Key-down only: F1 and up, Home, End, Page Up/Down, Insert, Help, forward Delete and the
    // like, the keys that neither type nor edit on their own.
    bool functionKey = false;

    // Key-down only: an auto-repeat of a key that is still held.
    bool isRepeat = false;

    // Mouse press only: the button number (1 left, 2 middle, 3 right, 4 and up wheel and extra).
    int button = 0;

    bool operator==(const KeyMonitorEvent&) const = default;
};

class KeyMonitor {
public:
    using Handler = std::function<void(const KeyMonitorEvent&)>;

    virtual ~KeyMonitor() = default;

    // Replaces the handler (empty: events are dropped).
    virtual void setHandler(Handler handler) = 0;

    // Starts listening; true when the stream is live. A second start() while running changes
    // nothing and returns true. False when the platform offers no global stream (no display, no
    // input extension); the program then goes on without it.
    virtual bool start() = 0;

    // Stops listening; no event is delivered after stop() returns. Safe when not running.
    virtual void stop() = 0;

    virtual bool isRunning() const = 0;
};

}  // namespace platform
