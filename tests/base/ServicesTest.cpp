// Clock, Uuid, Log, Executor and NotificationCenter.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "base/Clock.h"
#include "base/Executor.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/Uuid.h"

namespace {

TEST(Clock, SystemWallTimeAndMonotonicUptime) {
    auto& clock = base::Clock::system();
    EXPECT_GT(clock.now(), 1'700'000'000.0);  // after 2023
    double a = clock.uptime();
    double b = clock.uptime();
    EXPECT_LE(a, b);
    EXPECT_LT(base::kDistantPast, 0.0);
}

TEST(Clock, FakeMovesOnlyWhenTold) {
    base::FakeClock clock(100.0, 5.0);
    EXPECT_EQ(clock.now(), 100.0);
    clock.advance(2.5);
    EXPECT_EQ(clock.now(), 102.5);
    EXPECT_EQ(clock.uptime(), 7.5);
    clock.set(10.0);
    EXPECT_EQ(clock.now(), 10.0);
    EXPECT_EQ(clock.uptime(), 7.5);  // setting the wall time does not move uptime
}

TEST(Uuid, NewUuidsAreVersion4AndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string u = base::newUuid();
        ASSERT_EQ(u.size(), 36u);
        EXPECT_EQ(u[14], '4');
        EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos) << u;
        EXPECT_TRUE(base::isProgramMadeIdentity(u));
        EXPECT_TRUE(seen.insert(u).second);
    }
    std::string upper = base::newUuidUpper();
    EXPECT_EQ(upper.size(), 36u);
    EXPECT_FALSE(base::isProgramMadeIdentity(upper));
    ASSERT_TRUE(base::parseUuid(upper));
    EXPECT_EQ(base::formatUuid(*base::parseUuid(upper), true), upper);
}

TEST(Uuid, ParseAndIdentityShapes) {
    struct Case {
        const char* text;
        bool parses;
        bool programMade;
    };
    const Case cases[] = {
        {"123e4567-e89b-42d3-a456-426614174000", true, true},
        {"123E4567-E89B-42D3-A456-426614174000", true, false},
        {"123e4567e89b42d3a456426614174000", false,
         true},  // 32 hex digits: an identity, not a UUID text
        {"123e4567-e89b-42d3-a456-42661417400", false, false},
        {"123e4567-e89b-42d3-a456-4266141740000", false, false},
        {"123e4567+e89b-42d3-a456-426614174000", false, false},
        {"../../../../etc/passwd-0000-0000-0000", false, false},
        {"123e4567-e89b-42d3-a456-42661417400g", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::parseUuid(c.text).has_value(), c.parses) << c.text;
        EXPECT_EQ(base::isProgramMadeIdentity(c.text), c.programMade) << c.text;
    }
    auto bytes = base::parseUuid("123e4567-e89b-42d3-a456-426614174000");
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[0], 0x12);
    EXPECT_EQ((*bytes)[15], 0x00);
    EXPECT_EQ(base::formatUuid(*bytes), "123e4567-e89b-42d3-a456-426614174000");
}

TEST(Log, LinesCarryThePrefixAndGoToTheirSinks) {
    std::vector<std::string> logged, printed;
    base::setLogSink([&](std::string_view l) { logged.emplace_back(l); });
    base::setOutSink([&](std::string_view l) { printed.emplace_back(l); });
    base::log("opened");
    base::logf("{} items in {:.1f} s", 3, 0.25);
    base::out("SQLite error: no such table");
    base::setLogSink(nullptr);
    base::setOutSink(nullptr);
    EXPECT_EQ(logged, (std::vector<std::string>{"Quorvel: opened", "Quorvel: 3 items in 0.2 s"}));
    EXPECT_EQ(printed, (std::vector<std::string>{"SQLite error: no such table"}));
}

TEST(Executor, ManualExecutorDrainsWorkQueuedWhileDraining) {
    base::ManualExecutor executor;
    std::vector<int> order;
    executor.execute([&] {
        order.push_back(1);
        executor.execute([&] { order.push_back(3); });
    });
    executor.execute([&] { order.push_back(2); });
    EXPECT_EQ(executor.pending(), 2u);
    EXPECT_EQ(executor.drain(), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(executor.pending(), 0u);
}

TEST(Executor, MainDefaultsToInlineUntilInstalled) {
    int ran = 0;
    base::Executor::main().execute([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    base::ManualExecutor manual;
    base::Executor::setMain(&manual);
    base::Executor::main().execute([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    manual.drain();
    EXPECT_EQ(ran, 2);
    base::Executor::setMain(nullptr);
}

TEST(NotificationCenter, DeliversByNameAndSenderInlineOrQueued) {
    base::NotificationCenter center;
    base::ManualExecutor mainQueue;
    int a = 0, b = 0;
    std::vector<std::string> queued;
    int senderA = 0, senderB = 0;
    auto t1 =
        center.addObserver("Changed", nullptr, nullptr, [&](const base::Notification&) { ++a; });
    auto t2 =
        center.addObserver("Changed", &senderA, nullptr, [&](const base::Notification&) { ++b; });
    auto t3 = center.addObserver("Changed", nullptr, &mainQueue, [&](const base::Notification& n) {
        const std::string* who = n.string("who");
        queued.push_back(who ? *who : "?");
        EXPECT_EQ(n.boolean("remote"), true);
        EXPECT_EQ(n.integer("who"), std::nullopt);  // wrong type reads as absent
    });
    center.post("Changed", &senderA, {{"who", std::string("first")}, {"remote", true}});
    center.post("Changed", &senderB, {{"who", std::string("second")}, {"remote", true}});
    center.post("Other", &senderA);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(queued.empty());  // queued work waits for the main executor
    mainQueue.drain();
    EXPECT_EQ(queued, (std::vector<std::string>{"first", "second"}));

    center.removeObserver(t1);
    center.post("Changed", &senderA, {{"remote", true}});
    center.removeObserver(t3);  // removed before its queued delivery runs
    mainQueue.drain();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(queued.size(), 2u);
    center.removeObserver(t2);
}

TEST(NotificationCenter, CallbacksMayAddAndRemoveObservers) {
    base::NotificationCenter center;
    int inner = 0;
    base::NotificationCenter::Token self = 0;
    self = center.addObserver("N", nullptr, nullptr, [&](const base::Notification&) {
        center.removeObserver(self);
        center.addObserver("M", nullptr, nullptr, [&](const base::Notification&) { ++inner; });
        center.post("M");
    });
    center.post("N");
    center.post("N");
    EXPECT_EQ(inner, 1);
}

TEST(NotificationCenter, ConcurrentPostsWhileObserversComeAndGo) {
    base::NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    auto steady = center.addObserver("Tick", nullptr, nullptr,
                                     [&](const base::Notification&) { delivered.fetch_add(1); });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) center.post("Tick");
        });
    std::thread churn([&] {
        while (!stop.load()) {
            auto token =
                center.addObserver("Tick", nullptr, nullptr, [](const base::Notification&) {});
            center.removeObserver(token);
        }
    });
    for (auto& p : posters) p.join();
    stop = true;
    churn.join();
    EXPECT_EQ(delivered.load(), 8000);
    center.removeObserver(steady);
}

}  // namespace
