#pragma once
// Time as a service: wall time in seconds since 1970 (double, sub-second precision) and a
// monotonic uptime in seconds. Logic takes a Clock& so that tests can pass a FakeClock.
// SystemClock is stateless and thread-safe; FakeClock is internally locked.

#include <mutex>

namespace base {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;     // seconds since 1970-01-01T00:00:00Z
    virtual double uptime() const = 0;  // seconds since an arbitrary fixed start, monotonic
    // The process-wide real clock.
    static Clock& system();
};

class SystemClock final : public Clock {
public:
    double now() const override;
    double uptime() const override;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(double now = 1'700'000'000.0, double uptime = 1000.0)
        : now_(now), uptime_(uptime) {}
    double now() const override;
    double uptime() const override;
    void set(double now);
    void setUptime(double uptime);
    // Moves both wall time and uptime forward.
    void advance(double seconds);

private:
    mutable std::mutex mutex_;
    double now_;
    double uptime_;
};

// The earliest representable point, earlier than any stored time ("distant past").
inline constexpr double kDistantPast = -62135769600.0;  // 0001-01-01T00:00:00Z

}  // namespace base
