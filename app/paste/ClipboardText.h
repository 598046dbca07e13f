#pragma once
// The value of the "{clipboard}" placeholder: the pasteboard's plain text, or the empty string
// when it holds no text.
//
// It reads through platform::Pasteboard, whose reads are bounded: an owner that never answers
// costs one short wait for its content, and nothing for later reads of the same content. The
// pasteboard belongs to the main thread, so a read from another thread is posted there and
// waited for at most `timeout`: a main thread that is busy, or is itself waiting on the asking
// thread, yields the empty string rather than a hang.
//
// Identity type; make it on the main thread (that is the thread it reads on directly); read()
// from any thread. The pasteboard and the scheduler must outlive it and every read posted
// through it.

#include <chrono>
#include <string>
#include <thread>

namespace platform {
class Pasteboard;
class Scheduler;
}  // namespace platform

namespace app {

class ClipboardText {
public:
    ClipboardText(platform::Pasteboard& pasteboard, platform::Scheduler& mainScheduler,
                  std::chrono::milliseconds timeout = std::chrono::seconds(1));
    ClipboardText(const ClipboardText&) = delete;
    ClipboardText& operator=(const ClipboardText&) = delete;

    std::string read() const;

private:
    platform::Pasteboard& pasteboard_;
    platform::Scheduler& scheduler_;
    std::chrono::milliseconds timeout_;
    std::thread::id mainThread_;
};

}  // namespace app
