#pragma once
// What every HotKeyBackend and every KeyMonitor does, run against the in-memory fakes and the
// X11 backends so that the fakes stay honest. A "world" plays the other applications and the
// user for one backend: the fake's world calls its test controls, the X11 world presses keys on
// a private display. `runUntil(done)` lets the backend's loop run until `done()` holds (with a
// generous limit); `settle()` lets events in flight arrive.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HotKeyBackend.h"
#include "platform/KeyMonitor.h"

namespace contract {

struct HotKeyWorld {
    virtual ~HotKeyWorld() = default;
    virtual platform::HotKeyBackend& ours() = 0;
    // Another application claims the combination.
    virtual void holdElsewhere(platform::KeyCombo combo) = 0;
    // The user presses and releases the combination.
    virtual void press(platform::KeyCombo combo) = 0;
    virtual void runUntil(const std::function<bool()>& done) = 0;
    virtual void settle() = 0;
};

inline void expectHotKeyContract(HotKeyWorld& world) {
    using platform::HotKeyStatus;
    using platform::Key;
    const platform::KeyCombo palette{Key::v, platform::kShift | platform::kSuper};
    const platform::KeyCombo snip{Key::digit2, platform::kShift | platform::kSuper};
    const platform::KeyCombo caret{Key::v, platform::kControl | platform::kSuper};
    std::vector<platform::HotKeyId> presses;
    platform::HotKeyBackend& backend = world.ours();
    backend.setPressHandler([&](platform::HotKeyId id) { presses.push_back(id); });

    const auto claimed = backend.registerHotKey(palette, {7, 1});
    EXPECT_EQ(claimed.status, HotKeyStatus::ok);
    EXPECT_NE(claimed.ref, 0u);
    EXPECT_EQ(claimed.errorCode, 0);
    const auto again = backend.registerHotKey(palette, {7, 2});
    EXPECT_EQ(again.status, HotKeyStatus::alreadyTaken);
    EXPECT_EQ(again.ref, 0u);
    world.holdElsewhere(snip);
    const auto taken = backend.registerHotKey(snip, {7, 3});
    EXPECT_EQ(taken.status, HotKeyStatus::alreadyTaken);
    EXPECT_EQ(taken.errorCode, again.errorCode);
    EXPECT_NE(taken.errorCode, 0);
    EXPECT_EQ(taken.ref, 0u);
    EXPECT_TRUE(presses.empty());  // never from inside registerHotKey

    world.press(palette);
    world.runUntil([&] { return !presses.empty(); });
    world.press(snip);   // the other application's
    world.press(caret);  // nobody's
    world.settle();
    EXPECT_EQ(presses, (std::vector<platform::HotKeyId>{{7, 1}}));

    backend.setPressHandler({});
    world.press(palette);  // dropped without a handler
    world.settle();
    EXPECT_EQ(presses.size(), 1u);
}

struct KeyWorld {
    virtual ~KeyWorld() = default;
    virtual platform::KeyMonitor& monitor() = 0;
    // The user types printable ASCII in another application (Shift for capitals).
    virtual void type(const std::string& text) = 0;
    // The user presses a named key with modifiers held, then lets go of all.
    virtual void press(platform::Key key, platform::Modifiers modifiers) = 0;
    virtual void click(int button) = 0;
    // This program's own key sender injects this text.
    virtual void inject(const std::string& text) = 0;
    // Our own window has the keyboard (true) or another application's (false).
    virtual void focusOwnWindow(bool own) = 0;
    virtual void runUntil(const std::function<bool()>& done) = 0;
    virtual void settle() = 0;
};

inline void expectKeyMonitorContract(KeyWorld& world) {
    using platform::Key;
    using platform::KeyMonitorEvent;
    std::vector<KeyMonitorEvent> events;
    platform::KeyMonitor& monitor = world.monitor();
    monitor.setHandler([&](const KeyMonitorEvent& e) { events.push_back(e); });
    auto downs = [&] {
        std::vector<KeyMonitorEvent> result;
        for (const auto& e : events)
            if (e.type == KeyMonitorEvent::Type::keyDown) result.push_back(e);
        return result;
    };

    world.type("x");  // not running yet
    world.settle();
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(monitor.start());
    EXPECT_TRUE(monitor.isRunning());
    world.settle();

    struct Expected {
        std::string characters;
        std::optional<Key> key;
        platform::Modifiers modifiers;
        bool functionKey;
    };
    const std::vector<Expected> expected = {
        {"H", Key::h, platform::kShift, false},
        {"i", Key::i, 0, false},
        {" ", Key::space, 0, false},
        {"2", Key::digit2, 0, false},
        {"\x03", Key::c, platform::kControl, false},
        {"\x16", Key::v, platform::kControl | platform::kShift, false},
        {"\r", Key::returnKey, 0, false},
        {"\b", Key::deleteKey, 0, false},
        {"\x1b", Key::escape, 0, false},
        {"", Key::leftArrow, 0, false},
        {"\x7f", Key::forwardDelete, 0, true},
    };
    world.type("Hi 2");
    world.press(Key::c, platform::kControl);
    world.press(Key::v, platform::kControl | platform::kShift);
    for (Key key :
         {Key::returnKey, Key::deleteKey, Key::escape, Key::leftArrow, Key::forwardDelete})
        world.press(key, 0);
    world.runUntil([&] { return downs().size() >= expected.size(); });
    const auto got = downs();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].characters, expected[i].characters);
        EXPECT_EQ(got[i].key, expected[i].key);
        EXPECT_EQ(got[i].modifiers, expected[i].modifiers);
        EXPECT_EQ(got[i].functionKey, expected[i].functionKey);
        EXPECT_FALSE(got[i].isRepeat);
    }

    // Our own sender's keys and keys typed into our own windows are not reported; clicks are.
    events.clear();
    world.inject("snippet");
    world.focusOwnWindow(true);
    world.type("ours");
    world.press(Key::c, platform::kControl);
    world.click(1);
    world.runUntil([&] { return !events.empty(); });
    world.settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, KeyMonitorEvent::Type::mousePress);
    EXPECT_EQ(events[0].button, 1);

    world.focusOwnWindow(false);
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());
    events.clear();
    world.type("z");
    world.settle();
    EXPECT_TRUE(events.empty());
}

}  // namespace contract
