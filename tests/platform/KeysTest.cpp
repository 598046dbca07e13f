// The key table, and the in-memory key services that the expander's and paste service's tests
// stand on.

#include "platform/Keys.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/KeySender.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySender.h"

namespace {

using namespace platform;
using std::chrono::microseconds;

TEST(Keys, DesignKeyCodesRoundTripAndUnknownCodesNameNoKey) {
    struct Case {
        Key key;
        std::uint16_t code;
    };
    const Case cases[] = {{Key::a, 0},
                          {Key::v, 9},
                          {Key::c, 8},
                          {Key::z, 6},
                          {Key::digit1, 18},
                          {Key::digit2, 19},
                          {Key::digit9, 25},
                          {Key::returnKey, 36},
                          {Key::tab, 48},
                          {Key::space, 49},
                          {Key::deleteKey, 51},
                          {Key::escape, 53},
                          {Key::keypadEnter, 76},
                          {Key::forwardDelete, 117},
                          {Key::leftArrow, 123},
                          {Key::upArrow, 126},
                          {Key::insert, 114}};
    for (const Case& c : cases) {
        EXPECT_EQ(macKeyCode(c.key), c.code) << keyName(c.key);
        EXPECT_EQ(keyFromMacKeyCode(c.code), c.key) << c.code;
    }
    for (std::uint32_t code : {10u, 52u, 200u, 0x10009u})
        EXPECT_EQ(keyFromMacKeyCode(code), std::nullopt) << code;
}

TEST(Keys, GlobalHotKeysMapCommandToSuper) {
    struct Case {
        std::uint32_t code, mask;
        KeyCombo combo;
        const char* shown;
    };
    const Case cases[] = {
        {9, 0x300, {Key::v, kShift | kSuper}, "Shift+Super+V"},
        {9, 0x1100, {Key::v, kControl | kSuper}, "Ctrl+Super+V"},
        {9, 0x900, {Key::v, kAlt | kSuper}, "Alt+Super+V"},
        {19, 0x300, {Key::digit2, kShift | kSuper}, "Shift+Super+2"},
        {9, 0x300 | 0x400, {Key::v, kShift | kSuper}, "Shift+Super+V"},  // Caps Lock bit ignored
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hotKeyComboFromMac(c.code, c.mask), c.combo) << c.shown;
        EXPECT_EQ(describe(c.combo), c.shown);
    }
    EXPECT_EQ(modifiersFromCarbon(0x100, kCommand), kControl);  // inside our windows
    EXPECT_EQ(describe(kTerminalPasteCombo), "Ctrl+Shift+V");
    EXPECT_EQ(describe({Key::returnKey, kControl | kAlt | kShift | kSuper}),
              "Ctrl+Alt+Shift+Super+Return");
}

TEST(Keys, StepsDescribeThemselves) {
    EXPECT_EQ(describe(KeyStep::press(kPasteCombo)), "press Ctrl+V");
    EXPECT_EQ(describe(KeyStep::press(Key::deleteKey)), "press Backspace");
    EXPECT_EQ(describe(KeyStep::type("héllo")), "type \"héllo\"");
    EXPECT_EQ(describe(KeyStep::pause(microseconds(2000))), "pause 2000us");
}

TEST(FakeKeySender, TypedTextFollowsTheCaret) {
    struct Case {
        const char* name;
        KeyScript script;
        std::string text;
    };
    const Case cases[] = {
        {"erase and type",
         {KeyStep::type(";sig"), KeyStep::press(Key::deleteKey), KeyStep::press(Key::deleteKey),
          KeyStep::type("ns")},
         ";sns"},
        {"caret moved back",
         {KeyStep::type("Dear ,"), KeyStep::press(Key::leftArrow), KeyStep::type("Ann")},
         "Dear Ann,"},
        {"graphemes",
         {KeyStep::type("a👍🏽"), KeyStep::press(Key::deleteKey),
          KeyStep::press(Key::returnKey)},
         "a\n"},
        {"shortcuts change nothing", {KeyStep::type("x"), KeyStep::press(kPasteCombo)}, "x"},
    };
    for (const Case& c : cases) {
        fake::FakeKeySender sender;
        sender.send(c.script);
        EXPECT_EQ(sender.typedText(), c.text) << c.name;
    }
}

TEST(FakeKeySender, ManualRunHoldsScriptsInOrderUntilRun) {
    fake::FakeKeySender sender;
    sender.setManualRun(true);
    std::vector<int> done;
    sender.send({KeyStep::type("a"), KeyStep::pause(microseconds(8000))},
                [&] { done.push_back(1); });
    sender.send({KeyStep::press(Key::tab)}, [&] { done.push_back(2); });
    EXPECT_TRUE(sender.output().empty());
    EXPECT_EQ(sender.pendingCount(), 2u);
    EXPECT_EQ(sender.runPending(), 2);
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    EXPECT_EQ(sender.transcript(),
              (std::vector<std::string>{"type \"a\"", "pause 8000us", "press Tab"}));
}

TEST(FakeKeyMonitor, DeliversOnlyWhileRunningAndNotIntoOurWindows) {
    fake::FakeKeyMonitor monitor;
    std::vector<KeyMonitorEvent> seen;
    monitor.setHandler([&](const KeyMonitorEvent& e) { seen.push_back(e); });
    monitor.type("x");
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(monitor.start());
    monitor.type("Hé👍🏽");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].characters, "H");
    EXPECT_EQ(seen[0].modifiers, kShift);
    EXPECT_EQ(seen[0].key, Key::h);
    EXPECT_EQ(seen[2].characters, "👍🏽");
    monitor.setOwnWindowHasKeyboard(true);
    monitor.press(Key::c, kControl);
    monitor.changeModifiers(kControl);
    monitor.click();
    EXPECT_EQ(seen.size(), 4u);  // only the click
    EXPECT_FALSE(monitor.deliverInjected(fake::FakeKeyMonitor::keyDown(Key::a)));
    EXPECT_EQ(fake::FakeKeyMonitor::keyDown(Key::c, kControl).characters, "\x03");
    monitor.setAvailable(false);
    monitor.stop();
    EXPECT_FALSE(monitor.start());
}

}  // namespace
