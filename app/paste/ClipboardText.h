#pragma once
// The value of the "{clipboard}" placeholder: the pasteboard's plain text, or the empty string
// when it holds no text.
//
// The main thread should not wait for another application, whose answer may take seconds. So
// an expansion that can wait for its text asks first: prepare() reads the text through
// Pasteboard::readContent (off the main thread, within kPrepareBound) and calls back on the main
// thread; read() then gives that text at once while the change count is still the one it was
// read at. Otherwise read() asks the pasteboard directly, whose reads are bounded: an owner
// that is slow or never answers costs at most the pasteboard's one short wait for its content,
// and nothing for later reads of the same content.
//
// The pasteboard belongs to the main thread, so a read from another thread is posted there and
// waited for at most `timeout`: a main thread that is busy, or is itself waiting on the asking
// thread, yields the empty string rather than a hang.
//
// Identity type; make it on the main thread (that is the thread it reads on directly); read()
// from any thread, prepare() on the main thread. The pasteboard and the scheduler must outlive
// it and every read posted through it; a preparation that ends after it is gone calls nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {
class Pasteboard;
class Scheduler;
}  // namespace platform

namespace app {

class ClipboardText {
public:
    // How long prepare() waits for an owner that is slow to send its text, in seconds.
    static constexpr double kPrepareBound = 5.0;

    ClipboardText(platform::Pasteboard& pasteboard, platform::Scheduler& mainScheduler,
                  std::chrono::milliseconds timeout = std::chrono::seconds(1));
    ~ClipboardText();
    ClipboardText(const ClipboardText&) = delete;
    ClipboardText& operator=(const ClipboardText&) = delete;

    std::string read() const;

    // Reads the current text without the main thread waiting, then calls `done` on the main
    // thread (later, never inside the call); read() gives that text until the count moves.
    // `done` comes within kPrepareBound at the latest: an owner that has sent nothing by then
    // leaves the text empty (what it sends later still replaces it). Reads of the pasteboard
    // are answered in order, so one asked while the capture still reads a slow owner's content
    // waits for that read (and takes its text, without asking again).
    void prepare(std::function<void()> done);

private:
    struct Prepared {
        std::int64_t changeCount = -1;
        std::string text;
    };

    platform::Pasteboard& pasteboard_;
    platform::Scheduler& scheduler_;
    std::chrono::milliseconds timeout_;
    std::thread::id mainThread_;
    // Main thread only; shared with the preparations under way, which outlive nothing.
    std::shared_ptr<Prepared> prepared_;
};

}  // namespace app
