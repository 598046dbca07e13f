#pragma once
// What this process's key sender injects, so that its key monitors can tell those keys from the
// same keys typed by other programs (xdotool, on-screen keyboards, remote-desktop servers), which
// reach the server through the same XTest device.
//
// The sender notes every key press and release just before it goes to the server; each running
// monitor has a reader of its own and consumes one noted event for each XTest key event it sees
// with that keycode and direction, and drops that event. The server keeps each client's requests
// in order and the monitor sees them in that order, so our own events find their notes while
// another program's find none. A note that no event consumes (the monitor started while the key
// was on its way, the server refused it) goes stale after a few seconds, so it can swallow at
// most one later key of the same code in that time.
//
// Thread-safe: the sender notes on its worker thread, monitors consume on the main thread.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::x11 {

class SentKeys {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kStaleAfter{10};

    class Reader {
    public:
        // Whether an XTest key event (keycode, press or release) seen now was one of ours;
        // consumes its note.
        bool consume(std::uint8_t keycode, bool press);

    private:
        friend class SentKeys;
        struct Note {
            std::uint8_t keycode;
            bool press;
            Clock::time_point at;
        };
        std::mutex mutex_;
        std::deque<Note> notes_;
    };

    // A reader that sees what is noted from now on; dropping it ends that.
    std::shared_ptr<Reader> reader();

    // The sender is about to inject this key event.
    void note(std::uint8_t keycode, bool press);

private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<Reader>> readers_;
};

}  // namespace platform::x11
