// The virtual-clock scheduler: due order, ties, cancellation, repeating ticks and the clock it
// drives.

#include "platform/fake/FakeScheduler.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/SchedulerContract.h"

namespace {

using platform::ScheduledTask;
using platform::fake::FakeScheduler;

TEST(FakeScheduler, KeepsTheSchedulerContract) {
    FakeScheduler s;
    contract::expectSchedulerContract(s, [&](const std::function<bool()>& done) {
        for (int step = 0; step < 1000 && !done(); ++step) s.advance(0.01);
    });
}

TEST(FakeScheduler, RunsDueWorkInDueOrderWithTiesInScheduleOrder) {
    FakeScheduler s;
    std::vector<std::string> log;
    s.postAfter(0.5, [&] { log.push_back("b@0.5"); });
    s.postAfter(0.2, [&] { log.push_back("a@0.2"); });
    s.post([&] { log.push_back("posted"); });
    s.postAfter(0.5, [&] { log.push_back("c@0.5"); });
    s.postAfter(-3, [&] { log.push_back("negative"); });
    s.postAfter(2.0, [&] { log.push_back("late"); });

    EXPECT_EQ(s.advance(1.0), 5);
    EXPECT_EQ(log, (std::vector<std::string>{"posted", "negative", "a@0.2", "b@0.5", "c@0.5"}));
    EXPECT_DOUBLE_EQ(s.now(), 1.0);
    EXPECT_EQ(s.pendingCount(), 1u);
    EXPECT_DOUBLE_EQ(s.nextDueTime(), 2.0);
}

TEST(FakeScheduler, WorkSeesItsDueTimeAndChainsWithinOneAdvance) {
    base::FakeClock clock(1000.0, 50.0);
    FakeScheduler s(&clock);
    std::vector<double> seen;
    s.postAfter(0.25, [&] {
        seen.push_back(s.now());
        EXPECT_DOUBLE_EQ(clock.uptime(), 50.25);
        s.postAfter(0.25, [&] { seen.push_back(s.now()); });  // due at 0.5, inside the window
        s.postAfter(1.0, [&] { seen.push_back(s.now()); });   // due at 1.25, outside
    });
    s.advance(1.0);
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.5}));
    EXPECT_DOUBLE_EQ(clock.now(), 1001.0);
    EXPECT_DOUBLE_EQ(clock.uptime(), 51.0);
}

TEST(FakeScheduler, RepeatingTicksEveryIntervalUntilCancelled) {
    FakeScheduler s;
    std::vector<double> ticks;
    platform::TaskId id = s.repeating(0.3, [&] { ticks.push_back(s.now()); });
    s.advance(1.0);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_NEAR(ticks[2], 0.9, 1e-9);
    EXPECT_TRUE(s.cancel(id));
    EXPECT_FALSE(s.cancel(id));
    s.advance(5);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST(FakeScheduler, TickMayCancelItselfAndCancelAfterRunReportsFalse) {
    FakeScheduler s;
    int ticks = 0;
    platform::TaskId id = 0;
    id = s.repeating(1, [&] {
        if (++ticks == 2) s.cancel(id);
    });
    s.advance(10);
    EXPECT_EQ(ticks, 2);

    platform::TaskId once = s.postAfter(1, [] {});
    s.advance(1);
    EXPECT_FALSE(s.cancel(once));
    EXPECT_FALSE(s.cancel(0));
}

TEST(FakeScheduler, ScheduledTaskCancelsWhenDestroyedOrReplaced) {
    FakeScheduler s;
    int runs = 0;
    {
        ScheduledTask t(s, s.postAfter(1, [&] { ++runs; }));
        EXPECT_TRUE(t);
    }
    ScheduledTask timer(s, s.repeating(1, [&] { runs += 10; }));
    timer = ScheduledTask(s, s.postAfter(1, [&] { runs += 100; }));
    s.advance(3);
    EXPECT_EQ(runs, 100);
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(FakeScheduler, ExecutorPostsOntoTheVirtualLoop) {
    FakeScheduler s;
    int runs = 0;
    s.executor().execute([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(s.runPending(), 1);
    EXPECT_EQ(runs, 1);
}

}  // namespace
