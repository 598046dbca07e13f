#pragma once
// The one timeout policy of the tests: how long a test waits for something that should happen.
// Long enough for a machine loaded by a parallel build and every test at once, so a wait that
// runs out means the awaited thing never came. Every wait ends as soon as its condition holds.
// Plain C++, for helpers that link neither Qt nor GoogleTest.

#include <chrono>

namespace testsupport {

inline constexpr std::chrono::milliseconds kWaitTimeout{30'000};
inline constexpr double kWaitSeconds = 30.0;

}  // namespace testsupport
