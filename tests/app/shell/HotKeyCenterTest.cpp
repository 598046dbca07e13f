// The hot-key registry over the in-memory backend: ids, log lines, handlers and the combination
// each design key code and mask becomes.

#include "app/shell/HotKeyCenter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Log.h"
#include "platform/fake/FakeHotKeyBackend.h"

namespace {

using app::HotKeyCenter;
using platform::kAlt;
using platform::kControl;
using platform::Key;
using platform::KeyCombo;
using platform::kShift;
using platform::kSuper;

// The application's four registrations, in launch order.
struct Registration {
    std::int64_t keyCode;
    std::int64_t mask;
    const char* label;
    KeyCombo combo;
};
const Registration kAppHotKeys[] = {
    {9, 0x200 | 0x100, "Shift+Super+V palette", {Key::v, kShift | kSuper}},
    {9, 0x1000 | 0x100, "Ctrl+Super+V caret picker", {Key::v, kControl | kSuper}},
    {9, 0x800 | 0x100, "Alt+Super+V paste stack", {Key::v, kAlt | kSuper}},
    {19, 0x200 | 0x100, "Shift+Super+2 screen snip", {Key::digit2, kShift | kSuper}},
};

class HotKeyCenterTest : public testing::Test {
protected:
    void SetUp() override {
        base::setLogSink([this](std::string_view line) { log.emplace_back(line); });
    }
    void TearDown() override { base::setLogSink({}); }

    void registerAppHotKeys() {
        for (int i = 0; i < 4; ++i) {
            const Registration& r = kAppHotKeys[i];
            center.registerHotKey(r.keyCode, r.mask, r.label, [this, i] { ++runs[i]; });
        }
    }

    platform::fake::FakeHotKeyBackend backend;
    HotKeyCenter center{backend};
    std::vector<std::string> log;
    int runs[4] = {};
};

TEST_F(HotKeyCenterTest, RegistersInOrderWithIdsFromOneAndLogsEach) {
    registerAppHotKeys();
    ASSERT_EQ(backend.claims().size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(backend.claims()[i].combo, kAppHotKeys[i].combo) << kAppHotKeys[i].label;
        EXPECT_EQ(backend.claims()[i].id, (platform::HotKeyId{0x5152564c, i + 1}));
        EXPECT_EQ(log[i], std::string("Quorvel: hotkey ") + kAppHotKeys[i].label + " registered");
        EXPECT_TRUE(center.refs()[i].has_value());
    }
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(center.nextId(), 5u);
    EXPECT_EQ(backend.handlerSets(), 1);  // installed by the first registration only

    for (int i = 0; i < 4; ++i) EXPECT_TRUE(backend.press(kAppHotKeys[i].combo));
    EXPECT_TRUE(backend.press(kAppHotKeys[0].combo));
    EXPECT_EQ(std::vector<int>(runs, runs + 4), (std::vector<int>{2, 1, 1, 1}));
}

TEST_F(HotKeyCenterTest, ComboTakenByAnotherAppStaysInactiveAndTheOthersWork) {
    backend.holdByOtherApp(kAppHotKeys[1].combo);
    registerAppHotKeys();
    EXPECT_EQ(log[1],
              "Quorvel: hotkey Ctrl+Super+V caret picker FAILED to register, OSStatus 10 "
              "(already taken by another app)");
    EXPECT_EQ(center.nextId(), 5u);
    EXPECT_FALSE(center.refs()[1].has_value());
    ASSERT_EQ(backend.claims().size(), 3u);
    EXPECT_EQ(backend.claims()[1].id.id, 3u);

    EXPECT_FALSE(backend.press(kAppHotKeys[1].combo));
    for (int i : {0, 2, 3}) EXPECT_TRUE(backend.press(kAppHotKeys[i].combo));
    EXPECT_EQ(std::vector<int>(runs, runs + 4), (std::vector<int>{1, 0, 1, 1}));
}

TEST_F(HotKeyCenterTest, OtherFailuresLogTheirStatusWithoutSuffixAndStillConsumeTheId) {
    backend.failNextRegistration(7);
    center.registerHotKey(9, 0x300, "first", [] {});
    center.registerHotKey(200, 0x300, "no such key", [] {});  // a key code outside the key table
    center.registerHotKey(9, 0x300, "third", [] {});
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Quorvel: hotkey first FAILED to register, OSStatus 7",
                       "Quorvel: hotkey no such key FAILED to register, OSStatus -1",
                       "Quorvel: hotkey third registered"}));
    ASSERT_EQ(backend.claims().size(), 1u);
    EXPECT_EQ(backend.claims()[0].id.id, 3u);
}

TEST_F(HotKeyCenterTest, PressEventSelectsTheHandlerByIdAlone) {
    registerAppHotKeys();
    backend.pressId({0, 0});            // what a failed read of the event leaves
    backend.pressId({0x5152564c, 99});  // an id nobody registered
    EXPECT_EQ(std::vector<int>(runs, runs + 4), (std::vector<int>{0, 0, 0, 0}));
    backend.pressId({0x41424344, 3});  // another signature, but our id
    EXPECT_EQ(runs[2], 1);
}

}  // namespace
