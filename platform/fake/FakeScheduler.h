#pragma once
// A Scheduler on a virtual clock, for tests: nothing runs until the test calls advance() or
// runPending(), and then due work runs on the calling thread in due order (ties in the order
// scheduled), with now() (and the optional base::FakeClock) set to each task's due time while it
// runs. Work that schedules more work sees it run in the same advance() when it falls due inside
// the window, so chains of delays and repeating ticks play out as they would in real time.
//
// Virtual time starts at 0. Identity type; every member is internally locked and may be called
// from any thread; work runs outside the lock, so it may schedule and cancel freely.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/Clock.h"
#include "base/Executor.h"
#include "platform/Scheduler.h"

namespace platform::fake {

class FakeScheduler final : public Scheduler {
public:
    // `clock`, when given, is moved forward with virtual time (both wall time and uptime); it
    // must outlive the scheduler.
    explicit FakeScheduler(base::FakeClock* clock = nullptr);
    ~FakeScheduler() override;
    FakeScheduler(const FakeScheduler&) = delete;
    FakeScheduler& operator=(const FakeScheduler&) = delete;

    void post(Work work) override;
    TaskId postAfter(double seconds, Work work) override;
    TaskId repeating(double interval, Work work) override;
    bool cancel(TaskId id) override;

    // Seconds of virtual time since the scheduler was made.
    double now() const;
    // Moves virtual time forward by `seconds` (negative counts as 0), running everything that
    // falls due on the way, posted work first. Returns how many callbacks ran.
    int advance(double seconds);
    // Runs posted work and whatever is due now, without moving time.
    int runPending() { return advance(0); }
    // Tasks still scheduled: posted work, delayed work not yet run, live repeating tasks.
    std::size_t pendingCount() const;
    // The virtual time at which the next task falls due, or a negative value when none is.
    double nextDueTime() const;

    // A base::Executor whose execute() is post() on this scheduler (for code that takes an
    // executor, such as main-thread notification delivery). Lives as long as the scheduler.
    base::Executor& executor();

private:
    struct Task {
        double due = 0;
        std::uint64_t sequence = 0;
        double interval = 0;  // > 0 for repeating tasks
        std::shared_ptr<Work> work;
    };
    class PostingExecutor;

    TaskId add(double due, double interval, Work work);

    base::FakeClock* clock_;
    mutable std::mutex mutex_;
    double now_ = 0;
    std::uint64_t nextSequence_ = 1;
    TaskId nextId_ = 1;
    std::map<TaskId, Task> tasks_;
    std::unique_ptr<PostingExecutor> executor_;
};

}  // namespace platform::fake
