#pragma once
// What every KeySender does, run against the recording fake and the XTest backend (typing into a
// helper process's window under Xvfb) so that the fake stays honest. A "world" holds the sender
// and reads back what the application with the keyboard received, as a one-line text field
// would hold it (a line break as "\n").

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/KeySender.h"

namespace contract {

struct KeySenderWorld {
    virtual ~KeySenderWorld() = default;
    virtual platform::KeySender& sender() = 0;
    // The text received since the last call, once `expectedBytes` arrived (or nothing more
    // comes).
    virtual std::string received(std::size_t expectedBytes) = 0;
};

inline void expectKeySenderContract(KeySenderWorld& world) {
    using platform::KeyStep;
    platform::KeySender& sender = world.sender();
    EXPECT_TRUE(sender.isTrusted());

    // Scripts run in the order they were sent, never interleaved, from whichever thread; each
    // completion after its own last step.
    std::mutex mutex;
    std::vector<int> completions;
    std::promise<void> allDone;
    sender.send({KeyStep::type("first "), KeyStep::pause(std::chrono::microseconds(20'000)),
                 KeyStep::type("half")},
                [&] {
                    std::lock_guard lock(mutex);
                    completions.push_back(1);
                });
    std::thread([&] {
        sender.send({KeyStep::type(" second")}, [&] {
            std::lock_guard lock(mutex);
            completions.push_back(2);
            allDone.set_value();
        });
    }).join();
    ASSERT_EQ(allDone.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(world.received(17), "first half second");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(completions, (std::vector<int>{1, 2}));
    }

    // Text of any script arrives exactly; a line break types Return (CR LF is one), a tab Tab,
    // and other control characters type nothing.
    const std::string text = "h\xC3\xA9llo \xE6\x9D\xB1\xE4\xBA\xAC \xD0\x96";
    std::promise<void> typed;
    sender.send({KeyStep::type(text + "\x01\x7f" + "a\r\nb\tc")}, [&] { typed.set_value(); });
    ASSERT_EQ(typed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(world.received(text.size() + 5), text + "a\nb\tc");

    // An empty script still completes.
    std::promise<void> empty;
    sender.send({}, [&] { empty.set_value(); });
    EXPECT_EQ(empty.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace contract
