#pragma once
// Work on the main thread, now or later: the main queue and the main-thread timers of the
// design, in one small service.
//
// - post(): runs the work on the main thread at a later turn of the event loop, never inside the
//   call, in the order posted.
// - postAfter(): runs the work once, `seconds` from now, unless cancelled first.
// - repeating(): runs the work every `interval` seconds until cancelled. The ticks go on while a
//   menu is open, a drag runs or a modal loop spins (they run in nested event loops too). A tick
//   that falls due while the previous one still runs is not queued twice.
//
// Work given the same due time runs in the order it was scheduled. Each scheduling call returns
// a TaskId (never 0) that cancel() takes; ids are not reused.
//
// Threading: every member may be called from any thread; the work always runs on the main
// thread. cancel() called on the main thread guarantees the work does not run after it returns;
// from another thread, a run already under way on the main thread finishes. A scheduler outlives
// every task scheduled on it; destroying it drops whatever has not run.

#include <cstdint>
#include <functional>
#include <utility>

namespace platform {

using TaskId = std::uint64_t;

class Scheduler {
public:
    using Work = std::function<void()>;

    virtual ~Scheduler() = default;

    virtual void post(Work work) = 0;
    // A negative delay counts as 0.
    virtual TaskId postAfter(double seconds, Work work) = 0;
    // An interval below one millisecond is raised to one millisecond.
    virtual TaskId repeating(double interval, Work work) = 0;
    // True when the task was still scheduled (a delayed task that has not run, or any live
    // repeating task); false for an unknown id, 0, or a delayed task that already ran.
    virtual bool cancel(TaskId id) = 0;
};

// Owns one scheduled task and cancels it when destroyed or reassigned: a timer held as a
// member stops with its owner. Movable identity; same threading as Scheduler::cancel.
class ScheduledTask {
public:
    ScheduledTask() = default;
    ScheduledTask(Scheduler& scheduler, TaskId id) : scheduler_(&scheduler), id_(id) {}
    ScheduledTask(ScheduledTask&& other) noexcept
        : scheduler_(std::exchange(other.scheduler_, nullptr)), id_(std::exchange(other.id_, 0)) {}
    ScheduledTask& operator=(ScheduledTask&& other) noexcept {
        if (this != &other) {
            cancel();
            scheduler_ = std::exchange(other.scheduler_, nullptr);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;
    ~ScheduledTask() { cancel(); }

    // Cancels the task now; false when it had already run or was never set.
    bool cancel() {
        bool cancelled = scheduler_ && id_ != 0 && scheduler_->cancel(id_);
        scheduler_ = nullptr;
        id_ = 0;
        return cancelled;
    }
    // Lets the task run on without this handle (it can still be cancelled by id).
    TaskId release() {
        scheduler_ = nullptr;
        return std::exchange(id_, 0);
    }
    TaskId id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }

private:
    Scheduler* scheduler_ = nullptr;
    TaskId id_ = 0;
};

}  // namespace platform
