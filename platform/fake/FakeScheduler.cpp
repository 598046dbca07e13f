#include "platform/fake/FakeScheduler.h"

#include <algorithm>
#include <utility>

namespace platform::fake {

namespace {
constexpr double kMinimumInterval = 0.001;
}

class FakeScheduler::PostingExecutor final : public base::Executor {
public:
    explicit PostingExecutor(FakeScheduler& scheduler) : scheduler_(scheduler) {}
    void execute(std::function<void()> work) override { scheduler_.post(std::move(work)); }

private:
    FakeScheduler& scheduler_;
};

FakeScheduler::FakeScheduler(base::FakeClock* clock)
    : clock_(clock), executor_(std::make_unique<PostingExecutor>(*this)) {}

FakeScheduler::~FakeScheduler() = default;

TaskId FakeScheduler::add(double due, double interval, Work work) {
    std::lock_guard lock(mutex_);
    TaskId id = nextId_++;
    tasks_[id] = Task{due, nextSequence_++, interval, std::make_shared<Work>(std::move(work))};
    return id;
}

void FakeScheduler::post(Work work) {
    double due;
    {
        std::lock_guard lock(mutex_);
        due = now_;
    }
    add(due, 0, std::move(work));
}

TaskId FakeScheduler::postAfter(double seconds, Work work) {
    double due;
    {
        std::lock_guard lock(mutex_);
        due = now_ + std::max(0.0, seconds);
    }
    return add(due, 0, std::move(work));
}

TaskId FakeScheduler::repeating(double interval, Work work) {
    interval = std::max(kMinimumInterval, interval);
    double due;
    {
        std::lock_guard lock(mutex_);
        due = now_ + interval;
    }
    return add(due, interval, std::move(work));
}

bool FakeScheduler::cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    return tasks_.erase(id) > 0;
}

double FakeScheduler::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::size_t FakeScheduler::pendingCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

double FakeScheduler::nextDueTime() const {
    std::lock_guard lock(mutex_);
    double best = -1;
    for (const auto& [id, task] : tasks_)
        if (best < 0 || task.due < best) best = task.due;
    return best;
}

int FakeScheduler::advance(double seconds) {
    double target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + std::max(0.0, seconds);
    }
    int ran = 0;
    for (;;) {
        std::shared_ptr<Work> work;
        double step = 0;
        {
            std::lock_guard lock(mutex_);
            auto next = tasks_.end();
            for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
                if (it->second.due > target) continue;
                if (next == tasks_.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due &&
                     it->second.sequence < next->second.sequence))
                    next = it;
            }
            if (next == tasks_.end()) {
                step = target - now_;
                now_ = target;
            } else {
                step = std::max(0.0, next->second.due - now_);
                now_ = std::max(now_, next->second.due);
                work = next->second.work;
                if (next->second.interval > 0) {
                    // Rescheduled before it runs, so the tick may cancel itself.
                    next->second.due += next->second.interval;
                    next->second.sequence = nextSequence_++;
                } else {
                    tasks_.erase(next);
                }
            }
        }
        if (clock_ && step > 0) clock_->advance(step);
        if (!work) return ran;
        if (*work) (*work)();
        ++ran;
    }
}

base::Executor& FakeScheduler::executor() {
    return *executor_;
}

}  // namespace platform::fake
