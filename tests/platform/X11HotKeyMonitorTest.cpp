// Hot-key grabs and the global key monitor against a real X server: a second client is refused
// a held combination, presses arrive once, and the monitor sees the user's keys in other
// windows and the keys other programs inject, but neither keys typed into ours nor those our own
// key sender injects.

#include <QGuiApplication>
#include <QRasterWindow>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/x11/X11HotKeyBackend.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "tests/platform/KeyServicesContract.h"
#include "tests/platform/X11Input.h"
#include "tests/support/QtEnvironment.h"
#include "tests/support/Wait.h"

namespace {

using platform::HotKeyId;
using platform::HotKeyStatus;
using platform::Key;
using platform::KeyCombo;
using platform::KeyMonitorEvent;
using testsupport::HelperProcess;

// keysyms
constexpr unsigned long kShiftL = 0xffe1, kControlL = 0xffe3, kSuperL = 0xffeb, kCapsLock = 0xffe5,
                        kNumLock = 0xff7f, kDeadAcute = 0xfe51;

auto* const env = testsupport::addQtX11Environment<QGuiApplication>();

// Runs the event loop until `done` holds or the time is up.
// Lets events in flight arrive.
void settle(double seconds = 0.3) {
    testsupport::settle(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

class X11Test : public testing::Test {
protected:
    void SetUp() override {
        if (!env->display->ok()) GTEST_SKIP() << env->display->error();
        input = std::make_unique<testsupport::X11Input>();
        ASSERT_TRUE(input->ok());
    }

    // Presses `keysyms` down in order and releases them in reverse, through XTest.
    void injectedChord(const std::vector<unsigned long>& keysyms) {
        for (unsigned long sym : keysyms) input->injectedKey(input->keycode(sym), true);
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            input->injectedKey(input->keycode(*it), false);
    }

    std::unique_ptr<testsupport::X11Input> input;
};

// The keysym of a named key, as the test presses it.
unsigned long keysymOf(Key key) {
    const auto index = static_cast<unsigned long>(key);
    if (key <= Key::z) return 'a' + index;
    if (key <= Key::digit9) return '0' + (index - static_cast<unsigned long>(Key::digit0));
    switch (key) {
        case Key::returnKey:
            return 0xff0d;
        case Key::tab:
            return 0xff09;
        case Key::space:
            return ' ';
        case Key::keypadEnter:
            return 0xff8d;
        case Key::deleteKey:
            return 0xff08;
        case Key::forwardDelete:
            return 0xffff;
        case Key::escape:
            return 0xff1b;
        case Key::leftArrow:
            return 0xff51;
        case Key::rightArrow:
            return 0xff53;
        case Key::downArrow:
            return 0xff54;
        case Key::upArrow:
            return 0xff52;
        default:
            return 0;
    }
}

std::vector<unsigned long> modifierKeysyms(platform::Modifiers modifiers) {
    std::vector<unsigned long> syms;
    if (modifiers & platform::kControl) syms.push_back(kControlL);
    if (modifiers & platform::kShift) syms.push_back(kShiftL);
    if (modifiers & platform::kAlt) syms.push_back(0xffe9);
    if (modifiers & platform::kSuper) syms.push_back(kSuperL);
    return syms;
}

// --- Hot keys --------------------------------------------------------------------------------

using X11HotKeyTest = X11Test;

TEST_F(X11HotKeyTest, GrabbedComboFiresOncePerPressWhateverTheLocks) {
    platform::x11::X11HotKeyBackend backend;
    std::vector<HotKeyId> presses;
    backend.setPressHandler([&](HotKeyId id) { presses.push_back(id); });
    const HotKeyId id{0x5152564c, 1};
    const auto registration =
        backend.registerHotKey({Key::v, platform::kShift | platform::kSuper}, id);
    ASSERT_EQ(registration.status, HotKeyStatus::ok);
    EXPECT_NE(registration.ref, 0u);

    injectedChord({kShiftL, kSuperL, 'v'});
    ASSERT_TRUE(testsupport::waitUntil([&] { return presses.size() == 1; }, "presses.size() == 1"));
    EXPECT_EQ(presses[0], id);

    // Caps Lock and Num Lock engaged: the grab variants still match.
    input->injectedTap(input->keycode(kCapsLock));
    input->injectedTap(input->keycode(kNumLock));
    injectedChord({kShiftL, kSuperL, 'v'});
    ASSERT_TRUE(testsupport::waitUntil([&] { return presses.size() == 2; }, "presses.size() == 2"));
    input->injectedTap(input->keycode(kCapsLock));
    input->injectedTap(input->keycode(kNumLock));

    // Other modifiers, or none, are not the combination.
    injectedChord({kControlL, kSuperL, 'v'});
    injectedChord({'v'});
    settle();
    EXPECT_EQ(presses.size(), 2u);
}

TEST_F(X11HotKeyTest, ComboHeldByAnotherClientIsAlreadyTaken) {
    platform::x11::X11HotKeyBackend first;
    platform::x11::X11HotKeyBackend second;  // another connection: another client
    int firstPresses = 0, secondPresses = 0;
    first.setPressHandler([&](HotKeyId) { ++firstPresses; });
    second.setPressHandler([&](HotKeyId) { ++secondPresses; });
    const KeyCombo combo{Key::digit2, platform::kShift | platform::kSuper};
    ASSERT_EQ(first.registerHotKey(combo, {1, 1}).status, HotKeyStatus::ok);

    const auto refused = second.registerHotKey(combo, {1, 1});
    EXPECT_EQ(refused.status, HotKeyStatus::alreadyTaken);
    EXPECT_EQ(refused.errorCode, 10);  // BadAccess
    EXPECT_EQ(refused.ref, 0u);
    // Our own second claim of a combination we hold is refused the same way.
    EXPECT_EQ(first.registerHotKey(combo, {1, 2}).status, HotKeyStatus::alreadyTaken);
    // The refused client may still claim other combinations.
    EXPECT_EQ(second.registerHotKey({Key::v, platform::kAlt | platform::kSuper}, {1, 3}).status,
              HotKeyStatus::ok);

    injectedChord({kShiftL, kSuperL, '2'});
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstPresses == 1; }, "firstPresses == 1"));
    settle();
    EXPECT_EQ(firstPresses, 1);
    EXPECT_EQ(secondPresses, 0);
}

TEST_F(X11HotKeyTest, KeyRepeatsOfAHeldComboAreDropped) {
    platform::x11::X11HotKeyBackend backend;
    int presses = 0;
    backend.setPressHandler([&](HotKeyId) { ++presses; });
    ASSERT_EQ(
        backend.registerHotKey({Key::v, platform::kControl | platform::kSuper}, {1, 2}).status,
        HotKeyStatus::ok);
    const unsigned ctrl = input->keycode(kControlL), super = input->keycode(kSuperL),
                   v = input->keycode('v');
    input->injectedKey(ctrl, true);
    input->injectedKey(super, true);
    for (int i = 0; i < 4; ++i) input->injectedKey(v, true);  // a held key repeats its press
    input->injectedKey(v, false);
    input->injectedKey(v, true);  // a new press after the release counts again
    input->injectedKey(v, false);
    input->injectedKey(super, false);
    input->injectedKey(ctrl, false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return presses >= 2; }, "presses >= 2"));
    settle();
    EXPECT_EQ(presses, 2);
}

struct X11HotKeyWorld : contract::HotKeyWorld {
    explicit X11HotKeyWorld(testsupport::X11Input& in) : input(in) {}
    testsupport::X11Input& input;
    platform::x11::X11HotKeyBackend backend;
    platform::x11::X11HotKeyBackend otherApp;  // a second client
    platform::HotKeyBackend& ours() override { return backend; }
    void holdElsewhere(KeyCombo combo) override {
        ASSERT_EQ(otherApp.registerHotKey(combo, {9, 9}).status, HotKeyStatus::ok);
    }
    void press(KeyCombo combo) override {
        std::vector<unsigned long> syms = modifierKeysyms(combo.modifiers);
        syms.push_back(keysymOf(combo.key));
        for (unsigned long sym : syms) input.injectedKey(input.keycode(sym), true);
        for (auto it = syms.rbegin(); it != syms.rend(); ++it)
            input.injectedKey(input.keycode(*it), false);
    }
    void runUntil(const std::function<bool()>& done) override {
        testsupport::waitUntil(done, "the contract's condition");
    }
    void settle() override { ::settle(); }
};

TEST_F(X11HotKeyTest, KeepsTheHotKeyContract) {
    X11HotKeyWorld world(*input);
    contract::expectHotKeyContract(world);
}

// --- Key monitor -----------------------------------------------------------------------------

class X11KeyMonitorTest : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        helper = std::make_unique<HelperProcess>();
        ASSERT_TRUE(helper->ok());
        other = helper->showWindow("editor", "Editor", "Editor");
        ASSERT_NE(other, 0u);
        input->focus(other);
        ASSERT_TRUE(input->waitForFocus(other));
        monitor.setHandler([this](const KeyMonitorEvent& e) { events.push_back(e); });
        ASSERT_TRUE(monitor.start());
        settle(0.1);
    }

    std::vector<KeyMonitorEvent> keyDowns() const {
        std::vector<KeyMonitorEvent> result;
        for (const auto& e : events)
            if (e.type == KeyMonitorEvent::Type::keyDown) result.push_back(e);
        return result;
    }
    std::string typed() const {
        std::string text;
        for (const auto& e : keyDowns()) text += e.characters;
        return text;
    }

    std::unique_ptr<HelperProcess> helper;
    std::uint32_t other = 0;
    std::shared_ptr<platform::x11::SentKeys> sentKeys = std::make_shared<platform::x11::SentKeys>();
    platform::x11::X11KeyMonitor monitor{std::string(), sentKeys};
    std::vector<KeyMonitorEvent> events;
};

struct X11KeyWorld : contract::KeyWorld {
    X11KeyWorld(testsupport::X11Input& in, std::uint32_t otherWindow)
        : input(in), other(otherWindow) {
        ours.resize(200, 100);
    }
    testsupport::X11Input& input;
    std::uint32_t other;
    QRasterWindow ours;
    std::shared_ptr<platform::x11::SentKeys> sentKeys = std::make_shared<platform::x11::SentKeys>();
    platform::x11::X11KeyMonitor x11{std::string(), sentKeys};
    platform::x11::X11KeySender sender{std::string(), sentKeys};
    platform::KeyMonitor& monitor() override { return x11; }
    void type(const std::string& text) override {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            if (upper) input.userKey(input.keycode(kShiftL), true);
            input.userTap(input.keycode(static_cast<unsigned long>(upper ? c - 'A' + 'a' : c)));
            if (upper) input.userKey(input.keycode(kShiftL), false);
        }
    }
    void press(Key key, platform::Modifiers modifiers) override {
        const std::vector<unsigned long> syms = modifierKeysyms(modifiers);
        for (unsigned long sym : syms) input.userKey(input.keycode(sym), true);
        input.userTap(input.keycode(keysymOf(key)));
        for (auto it = syms.rbegin(); it != syms.rend(); ++it)
            input.userKey(input.keycode(*it), false);
    }
    void click(int button) override { input.userClick(static_cast<unsigned>(button)); }
    void inject(const std::string& text) override {
        bool sent = false;
        sender.send({platform::KeyStep::type(text)}, [&] { sent = true; });
        testsupport::waitUntil([&] { return sent; }, "sent");
    }
    void focusOwnWindow(bool own) override {
        std::uint32_t target = other;
        if (own) {
            ours.show();
            testsupport::waitUntil([&] { return ours.isExposed(); }, "ours.isExposed()");
            target = static_cast<std::uint32_t>(ours.winId());
        }
        input.focus(target);
        ASSERT_TRUE(input.waitForFocus(target));
    }
    void runUntil(const std::function<bool()>& done) override {
        testsupport::waitUntil(done, "the contract's condition");
    }
    void settle() override { ::settle(); }
};

TEST_F(X11KeyMonitorTest, KeepsTheKeyMonitorContract) {
    monitor.stop();
    X11KeyWorld world(*input, other);
    contract::expectKeyMonitorContract(world);
}

TEST_F(X11KeyMonitorTest, ReportsKeysTypedInAnotherWindow) {
    const unsigned shift = input->keycode(kShiftL);
    input->userTap(input->keycode('h'));
    input->userKey(shift, true);
    input->userTap(input->keycode('i'));
    input->userKey(shift, false);
    input->userTap(input->keycode(0xff08));  // BackSpace
    input->userTap(input->keycode(0xff51));  // Left
    input->userTap(input->keycode(0xffbe));  // F1
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return keyDowns().size() == 5; }, "keyDowns().size() == 5"));

    const auto downs = keyDowns();
    EXPECT_EQ(downs[0].characters, "h");
    EXPECT_EQ(downs[0].key, Key::h);
    EXPECT_EQ(downs[0].modifiers, 0u);
    EXPECT_EQ(downs[1].characters, "I");
    EXPECT_EQ(downs[1].key, Key::i);
    EXPECT_EQ(downs[1].modifiers, platform::kShift);
    EXPECT_EQ(downs[2].key, Key::deleteKey);
    EXPECT_EQ(downs[3].key, Key::leftArrow);
    EXPECT_EQ(downs[3].characters, "");
    EXPECT_FALSE(downs[3].functionKey);
    EXPECT_EQ(downs[4].key, std::nullopt);
    EXPECT_TRUE(downs[4].functionKey);

    // Shift alone is a modifier change, down and up, never a key-down.
    std::vector<platform::Modifiers> changes;
    for (const auto& e : events)
        if (e.type == KeyMonitorEvent::Type::modifiersChanged) changes.push_back(e.modifiers);
    EXPECT_EQ(changes, (std::vector<platform::Modifiers>{platform::kShift, 0}));

    // The application still gets its keys.
    auto got = helper->nextEvent(2.0);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "key " + HelperProcess::hex("h"));
}

TEST_F(X11KeyMonitorTest, ReportsControlCombinationsAndCapsLock) {
    const unsigned ctrl = input->keycode(kControlL);
    input->userKey(ctrl, true);
    input->userTap(input->keycode('c'));
    input->userKey(ctrl, false);
    input->userTap(input->keycode(kCapsLock));
    input->userTap(input->keycode('x'));
    input->userTap(input->keycode(kCapsLock));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return keyDowns().size() == 2; }, "keyDowns().size() == 2"));
    const auto downs = keyDowns();
    EXPECT_EQ(downs[0].key, Key::c);
    EXPECT_EQ(downs[0].modifiers, platform::kControl);
    EXPECT_EQ(downs[1].characters, "X");
    EXPECT_EQ(downs[1].modifiers, platform::kCapsLock);
    settle(0.1);
    std::vector<platform::Modifiers> changes;
    for (const auto& e : events)
        if (e.type == KeyMonitorEvent::Type::modifiersChanged) changes.push_back(e.modifiers);
    EXPECT_EQ(changes,
              (std::vector<platform::Modifiers>{platform::kControl, 0, platform::kCapsLock, 0}));
}

// Alt is a shortcut modifier for the monitor's consumers; AltGr only picks a key's third level.
TEST_F(X11KeyMonitorTest, ReportsAltButNotAltGrAsAModifier) {
    const unsigned alt = input->keycode(0xffe9);    // Alt_L
    const unsigned altGr = input->keycode(0xfe03);  // ISO_Level3_Shift
    ASSERT_NE(altGr, 0u);
    input->userKey(alt, true);
    input->userTap(input->keycode('x'));
    input->userKey(alt, false);
    input->userKey(altGr, true);
    input->userTap(input->keycode('e'));
    input->userKey(altGr, false);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return keyDowns().size() == 2; }, "keyDowns().size() == 2"));
    EXPECT_EQ(keyDowns()[0].modifiers, platform::kAlt);
    EXPECT_EQ(keyDowns()[0].key, Key::x);
    EXPECT_EQ(keyDowns()[1].modifiers, 0u);
}

TEST_F(X11KeyMonitorTest, MarksRepeatsAndReportsMousePresses) {
    const unsigned a = input->keycode('a');
    input->userKey(a, true);
    input->userKey(a, true);
    input->userKey(a, false);
    input->userClick(1);
    input->userClick(3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.size() >= 4; }, "events.size() >= 4"));
    ASSERT_EQ(keyDowns().size(), 2u);
    EXPECT_FALSE(keyDowns()[0].isRepeat);
    EXPECT_TRUE(keyDowns()[1].isRepeat);
    std::vector<int> buttons;
    for (const auto& e : events)
        if (e.type == KeyMonitorEvent::Type::mousePress) buttons.push_back(e.button);
    EXPECT_EQ(buttons, (std::vector<int>{1, 3}));
}

// The server repeats a held key without raw events; the monitor still reports the repeats, in
// their place before the next key, so a consumer's idea of the typed text stays in step.
TEST_F(X11KeyMonitorTest, HeldKeyRepeatsAreReportedBeforeTheNextKey) {
    input->setRepeatRate(200, 50);
    settle(0.1);  // the monitor reads the changed settings
    const unsigned a = input->keycode('a');
    input->userKey(a, true);
    settle(0.45);  // held 450 ms: the first repeat at 200 ms, then one every 50 ms
    input->userKey(a, false);
    input->userTap(input->keycode('b'));
    auto firstB = [this] {
        const auto downs = keyDowns();
        for (std::size_t i = 0; i < downs.size(); ++i)
            if (downs[i].characters == "b") return i;
        return downs.size();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstB() < keyDowns().size(); },
                                       "firstB() < keyDowns().size()"));
    const auto downs = keyDowns();
    const std::size_t b = firstB();
    ASSERT_GE(b, 6u);  // the press and at least five repeats, then b
    EXPECT_FALSE(downs[0].isRepeat);
    for (std::size_t i = 1; i < b; ++i) {
        EXPECT_TRUE(downs[i].isRepeat) << i;
        EXPECT_EQ(downs[i].characters, "a") << i;
    }
    EXPECT_FALSE(downs[b].isRepeat);
}

TEST_F(X11KeyMonitorTest, DropsKeysTypedIntoOurOwnWindow) {
    QRasterWindow ours;
    ours.resize(200, 100);
    ours.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return ours.isExposed(); }, "ours.isExposed()"));
    input->focus(static_cast<std::uint32_t>(ours.winId()));
    ASSERT_TRUE(input->waitForFocus(static_cast<std::uint32_t>(ours.winId())));
    input->userTap(input->keycode('q'));
    input->userKey(input->keycode(kControlL), true);
    input->userKey(input->keycode(kControlL), false);
    settle();
    EXPECT_TRUE(events.empty());

    // Back in the other application, keys are reported again.
    input->focus(other);
    ASSERT_TRUE(input->waitForFocus(other));
    input->userTap(input->keycode('w'));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !keyDowns().empty(); }, "!keyDowns().empty()"));
    EXPECT_EQ(typed(), "w");
}

// Other programs (xdotool, on-screen keyboards, remote desktops) type through XTest's device too:
// their keys count, before, between and after ours, and ours never do, the lent keycodes of
// characters the layout lacks and the Delete included.
TEST_F(X11KeyMonitorTest, DropsOnlyWhatOurOwnSenderInjects) {
    input->injectedTap(input->keycode('x'));
    platform::x11::X11KeySender sender{std::string(), sentKeys};
    bool sent = false;
    sender.send({platform::KeyStep::type("snippet xy ✓"), platform::KeyStep::press(Key::deleteKey)},
                [&] { sent = true; });
    input->injectedTap(input->keycode('y'));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sent; }, "sent"));
    input->injectedTap(input->keycode('z'));
    input->userTap(input->keycode('w'));
    ASSERT_TRUE(testsupport::waitUntil([&] { return typed().size() >= 4; }, "four keys"));
    settle();
    EXPECT_EQ(typed(), "xyzw");

    // A sender that shares no record with the monitor is just another program.
    platform::x11::X11KeySender stranger;
    sent = false;
    stranger.send({platform::KeyStep::type("ab")}, [&] { sent = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return sent && typed().size() >= 6; }, "ab"));
    EXPECT_EQ(typed(), "xyzwab");
}

TEST_F(X11KeyMonitorTest, DeadKeyComposesWithTheNextKey) {
    const char* saved = std::getenv("LC_ALL");
    const std::string previous = saved ? saved : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);
    monitor.stop();
    const unsigned dead = input->mapSpareKeycode(kDeadAcute);
    ASSERT_NE(dead, 0u);
    ASSERT_TRUE(monitor.start());  // reads the compose table of the locale
    if (saved)
        setenv("LC_ALL", previous.c_str(), 1);
    else
        unsetenv("LC_ALL");
    settle(0.1);
    input->userTap(dead);
    input->userTap(input->keycode('e'));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return keyDowns().size() == 2; }, "keyDowns().size() == 2"));
    EXPECT_EQ(keyDowns()[0].characters, "");  // the dead key types nothing yet
    EXPECT_EQ(keyDowns()[1].characters, "é");
}

TEST_F(X11KeyMonitorTest, KeyMapChangeWhileShiftIsHeldLeavesNoStuckShift) {
    const unsigned shift = input->keycode(kShiftL);
    input->userKey(shift, true);
    input->userTap(input->keycode('a'));
    // The key sender lends keycodes while it types, so the map changes under held keys.
    ASSERT_NE(input->mapSpareKeycode(0x01002713), 0u);  // U+2713
    input->userTap(input->keycode('b'));
    input->userKey(shift, false);
    ASSERT_NE(input->mapSpareKeycode(0x01002714), 0u);
    input->userTap(input->keycode('c'));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return keyDowns().size() == 3; }, "keyDowns().size() == 3"));
    EXPECT_EQ(typed(), "ABc");
    EXPECT_EQ(keyDowns()[2].modifiers, 0u);
}

TEST_F(X11KeyMonitorTest, NothingArrivesAfterStop) {
    monitor.stop();
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    input->userTap(input->keycode('z'));
    settle();
    EXPECT_TRUE(events.empty());
}

TEST_F(X11KeyMonitorTest, EachConsumerHasItsOwnMonitor) {
    platform::x11::X11KeyMonitor second;
    std::vector<std::string> seen;
    second.setHandler([&](const KeyMonitorEvent& e) {
        if (e.type == KeyMonitorEvent::Type::keyDown) seen.push_back(e.characters);
    });
    ASSERT_TRUE(second.start());
    settle(0.1);
    input->userTap(input->keycode('k'));
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1 && keyDowns().size() == 1; },
                                       "seen.size() == 1 && keyDowns().size() == 1"));
    second.stop();  // the other consumer's stream goes on
    input->userTap(input->keycode('m'));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return keyDowns().size() == 2; }, "keyDowns().size() == 2"));
    EXPECT_EQ(typed(), "km");
    EXPECT_EQ(seen, (std::vector<std::string>{"k"}));
}

TEST_F(X11KeyMonitorTest, HandlerMayStopTheMonitor) {
    monitor.setHandler([this](const KeyMonitorEvent& e) {
        events.push_back(e);
        monitor.stop();
    });
    input->userTap(input->keycode('a'));
    input->userTap(input->keycode('b'));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !events.empty(); }, "!events.empty()"));
    settle();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(monitor.isRunning());
}

}  // namespace
