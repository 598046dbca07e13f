// The Qt scheduler and main executor on a real event loop (no display needed): work runs on the
// GUI thread, never inline, in order; delays can be cancelled from any thread; repeating ticks
// go on inside nested event loops without re-entering themselves.

#include "platform/x11/QtMainExecutor.h"
#include "platform/x11/QtScheduler.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/platform/SchedulerContract.h"
#include "tests/support/Wait.h"

namespace {

using platform::x11::QtMainExecutor;
using platform::x11::QtScheduler;

int argc = 1;
char arg0[] = "qt_scheduler_test";
char* argv[] = {arg0, nullptr};

struct QtEnv : testing::Environment {
    void SetUp() override { app = std::make_unique<QCoreApplication>(argc, argv); }
    void TearDown() override { app.reset(); }
    std::unique_ptr<QCoreApplication> app;
};
[[maybe_unused]] auto* env = testing::AddGlobalTestEnvironment(new QtEnv);

TEST(QtScheduler, KeepsTheSchedulerContract) {
    QtScheduler s;
    contract::expectSchedulerContract(s, [](const std::function<bool()>& done) {
        EXPECT_TRUE(testsupport::waitUntil(done, "the contract's condition"));
    });
}

TEST(QtScheduler, PostRunsLaterOnTheGuiThreadInOrder) {
    QtScheduler s;
    std::vector<int> order;
    s.post([&] { order.push_back(1); });
    s.post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    std::thread other([&] {
        s.post([&] {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            order.push_back(3);
        });
    });
    other.join();
    ASSERT_TRUE(testsupport::waitUntil([&] { return order.size() == 3; }, "order.size() == 3"));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(QtScheduler, DelayRunsOnceAndCancelledDelayNever) {
    QtScheduler s;
    int ran = 0, cancelled = 0, crossThread = 0;
    platform::TaskId keep = s.postAfter(0.02, [&] { ++ran; });
    platform::TaskId drop = s.postAfter(0.02, [&] { ++cancelled; });
    platform::TaskId dropLater = 0;
    std::thread other([&] { dropLater = s.postAfter(0.02, [&] { ++crossThread; }); });
    other.join();
    EXPECT_NE(keep, 0u);
    EXPECT_TRUE(s.cancel(drop));
    EXPECT_TRUE(s.cancel(dropLater));
    bool sentinel = false;
    s.postAfter(0.1, [&] { sentinel = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return sentinel; }, "sentinel"));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(crossThread, 0);
    EXPECT_FALSE(s.cancel(keep));  // already ran
}

TEST(QtScheduler, RepeatingTicksInsideANestedLoopWithoutReentering) {
    QtScheduler s;
    int ticks = 0;
    int depth = 0, maxDepth = 0;
    bool nestedDone = false;
    platform::TaskId id = s.repeating(0.005, [&] {
        ++ticks;
        maxDepth = std::max(maxDepth, ++depth);
        if (ticks == 1) {
            // A modal loop in the first tick, as a menu would run: later ticks must not enter
            // this one again.
            QEventLoop nested;
            QTimer::singleShot(60, &nested, &QEventLoop::quit);
            nested.exec();
        }
        --depth;
    });
    // A second timer proves that timers do fire inside a nested loop.
    int outer = 0;
    platform::TaskId other = s.repeating(0.005, [&] {
        if (++outer == 20) nestedDone = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return nestedDone && ticks >= 3; },
                                       "nestedDone && ticks >= 3"));
    EXPECT_EQ(maxDepth, 1);
    EXPECT_TRUE(s.cancel(id));
    EXPECT_TRUE(s.cancel(other));
    int after = ticks;
    bool sentinel = false;
    s.postAfter(0.05, [&] { sentinel = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return sentinel; }, "sentinel"));
    EXPECT_EQ(ticks, after);
}

TEST(QtMainExecutor, InstallsItselfAsMainAndQueues) {
    {
        QtMainExecutor executor;
        EXPECT_EQ(&base::Executor::main(), &executor);
        bool ran = false;
        std::thread other([&] { base::Executor::main().execute([&] { ran = true; }); });
        other.join();
        EXPECT_FALSE(ran);
        ASSERT_TRUE(testsupport::waitUntil([&] { return ran; }, "ran"));
    }
    EXPECT_EQ(&base::Executor::main(), &base::Executor::inlineExecutor());
}

}  // namespace
