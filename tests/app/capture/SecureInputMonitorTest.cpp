#include "app/capture/SecureInputMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FocusSecureInputProbe.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeScheduler.h"

namespace app {
namespace {

using platform::FocusedElement;
using platform::SecureInputState;

struct MonitorFixture : ::testing::Test {
    platform::fake::FakeSecureInputProbe probe;
    platform::fake::FakeScheduler scheduler;
    SecureInputMonitor monitor{probe, scheduler};
    std::vector<std::string> published;

    MonitorFixture() {
        QObject::connect(&monitor, &SecureInputMonitor::secureInputActiveChanged,
                         [this](bool on) { published.push_back(on ? "active" : "inactive"); });
        QObject::connect(&monitor, &SecureInputMonitor::culpritNameChanged, [this] {
            published.push_back("name=" + monitor.culpritName().value_or("none"));
        });
    }
};

TEST_F(MonitorFixture, PublishesOnlyChangesEveryTwoSeconds) {
    monitor.start();
    EXPECT_EQ(probe.calls(), 1);
    EXPECT_TRUE(published.empty());  // off at launch equals the initial values

    probe.set({true, "Firefox"});
    scheduler.advance(1.9);
    EXPECT_TRUE(published.empty());
    scheduler.advance(0.1);
    EXPECT_EQ(published, (std::vector<std::string>{"active", "name=Firefox"}));
    EXPECT_TRUE(monitor.secureInputActive());

    // The holder changes while secure entry stays on: only the name changes.
    published.clear();
    probe.set({true, "KeePassXC"});
    scheduler.advance(2.0);
    EXPECT_EQ(published, (std::vector<std::string>{"name=KeePassXC"}));

    // On with no nameable holder.
    published.clear();
    probe.set({true, std::nullopt});
    scheduler.advance(2.0);
    EXPECT_EQ(published, (std::vector<std::string>{"name=none"}));

    published.clear();
    probe.set({});
    scheduler.advance(2.0);
    EXPECT_EQ(published, (std::vector<std::string>{"inactive"}));
    EXPECT_EQ(monitor.culpritName(), std::nullopt);
    scheduler.advance(20.0);
    EXPECT_EQ(published.size(), 1u);
}

TEST(FocusSecureInputProbe, APasswordFieldHoldsSecureEntry) {
    platform::fake::FakeFocusTracker tracker;
    platform::FocusSecureInputProbe probe(tracker);
    ASSERT_TRUE(tracker.start());
    struct Case {
        const char* name;
        std::optional<FocusedElement> focus;
        SecureInputState expected;
    };
    const std::vector<Case> cases = {
        {"NothingFocused", std::nullopt, {}},
        {"PlainTextField", FocusedElement{false, true, "Editor", 7}, {}},
        {"PasswordField", FocusedElement{true, true, "Firefox", 8}, {true, "Firefox"}},
        {"PasswordFieldOfNamelessApp", FocusedElement{true, true, "", 9}, {true, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker.setFocused(c.focus);
        EXPECT_EQ(probe.current(), c.expected);
    }
}

}  // namespace
}  // namespace app
