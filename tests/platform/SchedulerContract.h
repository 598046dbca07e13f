#pragma once
// What every Scheduler does, run against the virtual-clock fake and the Qt backend so that the
// fake stays honest. `runUntil(done)` lets time pass with the scheduler's loop running until
// `done()` holds (virtual time for the fake, the real event loop for Qt, each with a generous
// limit), so the checks hold however slowly the machine runs.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Scheduler.h"

namespace contract {

inline void expectSchedulerContract(
    platform::Scheduler& s, const std::function<void(const std::function<bool()>&)>& runUntil) {
    std::vector<std::string> log;

    // Posted work never runs inside the call, and runs before work delayed to later.
    s.postAfter(0.06, [&] { log.push_back("late"); });
    s.post([&] { log.push_back("posted-1"); });
    s.post([&] { log.push_back("posted-2"); });
    platform::TaskId cancelled = s.postAfter(0.02, [&] { log.push_back("cancelled"); });
    s.postAfter(0.02, [&] { log.push_back("early"); });
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(s.cancel(cancelled));
    EXPECT_FALSE(s.cancel(cancelled));
    EXPECT_FALSE(s.cancel(0));

    // A repeating task cancelled by its own third tick.
    int ticks = 0;
    platform::TaskId repeating = 0;
    repeating = s.repeating(0.01, [&] {
        if (++ticks == 3) {
            EXPECT_TRUE(s.cancel(repeating));
        }
    });

    runUntil([&] { return log.size() >= 4 && ticks >= 3; });
    bool settled = false;
    s.postAfter(0.05, [&] { settled = true; });
    runUntil([&] { return settled; });
    EXPECT_EQ(log, (std::vector<std::string>{"posted-1", "posted-2", "early", "late"}));
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(s.cancel(repeating));

    // Ids are never 0 and never reused.
    std::set<platform::TaskId> ids;
    for (int i = 0; i < 20; ++i) {
        platform::TaskId id = i % 2 ? s.postAfter(10, [] {}) : s.repeating(10, [] {});
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(ids.insert(id).second);
        EXPECT_TRUE(s.cancel(id));
    }
    EXPECT_EQ(ids.count(cancelled) + ids.count(repeating), 0u);
}

}  // namespace contract
