#include "base/Clock.h"

#include <chrono>

namespace base {

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::uptime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double FakeClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double FakeClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

void FakeClock::set(double now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

void FakeClock::setUptime(double uptime) {
    std::lock_guard lock(mutex_);
    uptime_ = uptime;
}

void FakeClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ += seconds;
    uptime_ += seconds;
}

}  // namespace base
