#pragma once
// Where a callback runs. InlineExecutor runs it at once on the calling thread; the main
// executor is installed by the application (a Qt event-loop backed one) and queues work onto
// the main thread; ManualExecutor queues work until a test drains it. All thread-safe.

#include <deque>
#include <functional>
#include <mutex>

namespace base {

class Executor {
public:
    virtual ~Executor() = default;
    virtual void execute(std::function<void()> work) = 0;

    static Executor& inlineExecutor();
    // The installed main executor; the inline executor until one is installed.
    static Executor& main();
    // Installs the main executor (not owned; it must outlive every use). nullptr uninstalls.
    static void setMain(Executor* executor);
};

class InlineExecutor final : public Executor {
public:
    void execute(std::function<void()> work) override { work(); }
};

class ManualExecutor final : public Executor {
public:
    void execute(std::function<void()> work) override;
    // Runs queued work, including work queued while draining, until none is left.
    // Returns how many callbacks ran.
    int drain();
    std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace base
