#pragma once
// Waiting in tests, with the one timeout policy of Timeouts.h. Qt events are processed while
// waiting when a QCoreApplication exists (timers, sockets and queued calls keep running);
// without one the wait polls.
//
//   ASSERT_TRUE(testsupport::waitUntil([&] { return calls == 2; }, "the second call"));
//
// For checks that something does not happen, settle() lets what is in flight arrive first.

#include <chrono>
#include <functional>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/Timeouts.h"

namespace testsupport {

// Success as soon as `done` holds; a failure naming `what` after kWaitTimeout.
testing::AssertionResult waitUntil(const std::function<bool()>& done, std::string_view what);

// Processes events (or sleeps, without a QCoreApplication) for `duration`.
void settle(std::chrono::milliseconds duration);

// Whether `done` comes to hold within `duration`: for a wait that acts again when nothing
// came (inside a waitUntil), never as the test's own timeout.
bool holdsWithin(const std::function<bool()>& done, std::chrono::milliseconds duration);

}  // namespace testsupport
