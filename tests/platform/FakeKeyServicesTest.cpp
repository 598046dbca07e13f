// The hot-key, key-monitor and key-sender contracts against the in-memory fakes.

#include "platform/fake/FakeHotKeyBackend.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySender.h"
#include "tests/platform/KeySenderContract.h"
#include "tests/platform/KeyServicesContract.h"

namespace {

using platform::fake::FakeHotKeyBackend;
using platform::fake::FakeKeyMonitor;

struct FakeHotKeyWorld : contract::HotKeyWorld {
    FakeHotKeyBackend backend;
    platform::HotKeyBackend& ours() override { return backend; }
    void holdElsewhere(platform::KeyCombo combo) override { backend.holdByOtherApp(combo); }
    void press(platform::KeyCombo combo) override { backend.press(combo); }
    void runUntil(const std::function<bool()>&) override {}
    void settle() override {}
};

TEST(FakeHotKeyBackend, KeepsTheHotKeyContract) {
    FakeHotKeyWorld world;
    contract::expectHotKeyContract(world);
}

struct FakeKeyWorld : contract::KeyWorld {
    FakeKeyMonitor fake;
    platform::KeyMonitor& monitor() override { return fake; }
    void type(const std::string& text) override { fake.type(text); }
    void press(platform::Key key, platform::Modifiers modifiers) override {
        fake.press(key, modifiers);
    }
    void click(int button) override { fake.click(button); }
    void inject(const std::string& text) override {
        for (const auto& event : FakeKeyMonitor::typing(text)) fake.deliverInjected(event);
    }
    void focusOwnWindow(bool own) override { fake.setOwnWindowHasKeyboard(own); }
    void runUntil(const std::function<bool()>&) override {}
    void settle() override {}
};

TEST(FakeKeyMonitor, KeepsTheKeyMonitorContract) {
    FakeKeyWorld world;
    contract::expectKeyMonitorContract(world);
}

// What the fake sent lands in a text field, as the real one's keys land in a window.
struct FakeKeySenderWorld : contract::KeySenderWorld {
    platform::fake::FakeKeySender fake;
    platform::KeySender& sender() override { return fake; }
    std::string received(std::size_t) override {
        std::string text = fake.typedText();
        fake.clearOutput();
        return text;
    }
};

TEST(FakeKeySender, KeepsTheKeySenderContract) {
    FakeKeySenderWorld world;
    contract::expectKeySenderContract(world);
}

}  // namespace
