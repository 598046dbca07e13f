// One global key stream for every consumer: each channel starts, stops and is handled on its
// own; the source runs while any channel does.

#include "platform/KeyMonitorHub.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/FakeKeyMonitor.h"

namespace platform {
namespace {

using fake::FakeKeyMonitor;

TEST(KeyMonitorHub, ChannelsShareOneSourceAndStopOnTheirOwn) {
    FakeKeyMonitor source;
    KeyMonitorHub hub(source);
    std::vector<std::string> seen;
    auto watcher = hub.channel();
    auto expander = hub.channel();
    watcher->setHandler([&](const KeyMonitorEvent&) { seen.push_back("watcher"); });
    expander->setHandler([&](const KeyMonitorEvent&) { seen.push_back("expander"); });

    EXPECT_FALSE(source.isRunning());
    EXPECT_TRUE(watcher->start());
    EXPECT_TRUE(expander->start());
    EXPECT_TRUE(expander->start());  // a second start changes nothing
    EXPECT_TRUE(source.isRunning());
    source.press(Key::a);
    EXPECT_EQ(seen, (std::vector<std::string>{"watcher", "expander"}));

    seen.clear();
    expander->stop();
    EXPECT_FALSE(expander->isRunning());
    EXPECT_TRUE(source.isRunning());  // the watcher still listens
    source.press(Key::b);
    EXPECT_EQ(seen, (std::vector<std::string>{"watcher"}));

    watcher->stop();
    EXPECT_FALSE(source.isRunning());
    EXPECT_FALSE(source.deliver(FakeKeyMonitor::keyDown(Key::c)));

    // Restarting one channel restarts the source for it alone.
    seen.clear();
    EXPECT_TRUE(expander->start());
    source.press(Key::d);
    EXPECT_EQ(seen, (std::vector<std::string>{"expander"}));
}

TEST(KeyMonitorHub, AChannelStoppedByAnEarlierHandlerGetsNothingMoreAndGoneChannelsNothing) {
    FakeKeyMonitor source;
    KeyMonitorHub hub(source);
    int second = 0;
    auto first = hub.channel();
    auto other = hub.channel();
    first->setHandler([&](const KeyMonitorEvent&) { other->stop(); });
    other->setHandler([&](const KeyMonitorEvent&) { ++second; });
    first->start();
    other->start();
    source.press(Key::a);
    EXPECT_EQ(second, 0);

    other->start();
    first.reset();  // a consumer that goes away leaves the others listening
    source.press(Key::b);
    EXPECT_EQ(second, 1);
    other.reset();
    EXPECT_FALSE(source.isRunning());
}

TEST(KeyMonitorHub, WithoutAStreamNoChannelRuns) {
    FakeKeyMonitor source;
    source.setAvailable(false);
    KeyMonitorHub hub(source);
    auto channel = hub.channel();
    EXPECT_FALSE(channel->start());
    EXPECT_FALSE(channel->isRunning());
}

}  // namespace
}  // namespace platform
