#include "base/Executor.h"

#include <atomic>

namespace base {

namespace {
std::atomic<Executor*> gMain{nullptr};
}

Executor& Executor::inlineExecutor() {
    static InlineExecutor executor;
    return executor;
}

Executor& Executor::main() {
    Executor* installed = gMain.load(std::memory_order_acquire);
    return installed ? *installed : inlineExecutor();
}

void Executor::setMain(Executor* executor) {
    gMain.store(executor, std::memory_order_release);
}

void ManualExecutor::execute(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

int ManualExecutor::drain() {
    int ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run outside the lock: the work may queue more.
        work();
        ++ran;
    }
}

std::size_t ManualExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace base
