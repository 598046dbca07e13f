#pragma once
// What every FocusTracker does, run against the scripted fake and the AT-SPI backend (a private
// accessibility bus and another process with a plain and a password field) so that the fake
// stays honest. A "world" plays that application and the user moving the focus in it;
// `runUntil(done)` waits (with a generous limit) for the tracker to hear of it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FocusTracker.h"

namespace contract {

struct FocusWorld {
    virtual ~FocusWorld() = default;
    virtual platform::FocusTracker& tracker() = 0;
    // The application with the two fields opens.
    virtual void openFieldApp() = 0;
    // The user moves the focus into the password field, or into the plain one.
    virtual void focusPassword() = 0;
    virtual void focusPlain() = 0;
    // The plain field holds `text` with the caret before character `caret`; its extents.
    virtual platform::ScreenRect setPlainText(const std::string& text, int caret) = 0;
    virtual void quitFieldApp() = 0;
    virtual void runUntil(const std::function<bool()>& done) = 0;
};

inline void expectFocusTrackerContract(FocusWorld& world) {
    platform::FocusTracker& tracker = world.tracker();
    ASSERT_TRUE(tracker.start());
    EXPECT_TRUE(tracker.start());
    EXPECT_TRUE(tracker.isRunning());
    const auto passwordFocused = [&] {
        return tracker.focused() && tracker.focused()->passwordText;
    };

    world.openFieldApp();
    world.focusPassword();
    world.runUntil(passwordFocused);
    ASSERT_TRUE(passwordFocused());
    EXPECT_FALSE(tracker.focused()->applicationName.empty());
    EXPECT_GT(tracker.focused()->pid, 0);

    world.focusPlain();
    world.runUntil([&] { return tracker.focused() && !tracker.focused()->passwordText; });
    ASSERT_TRUE(tracker.focused());
    EXPECT_FALSE(tracker.focused()->passwordText);
    EXPECT_TRUE(tracker.focused()->editableText);

    // The caret and the geometry around it, in screen coordinates inside the field.
    const platform::ScreenRect field = world.setPlainText("hello", 2);
    std::optional<platform::ScreenRect> caret;
    world.runUntil([&] {
        caret = tracker.caretBounds();
        return caret && caret->height > 0;
    });
    ASSERT_TRUE(caret);
    EXPECT_GT(caret->x, field.x);
    EXPECT_LT(caret->x, field.x + field.width);
    const auto geometry = tracker.focusedTextGeometry();
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->pid, tracker.focused()->pid);
    EXPECT_EQ(geometry->selection, (platform::TextRange{2, 0}));
    std::vector<platform::TextRange> ranges;
    for (const auto& [range, bounds] : geometry->rangeBounds) ranges.push_back(range);
    EXPECT_EQ(ranges, platform::caretCandidateRanges({2, 0}));
    EXPECT_TRUE(geometry->elementExtents);

    // Stopped, it knows nothing; started again, nothing until the focus moves.
    tracker.stop();
    EXPECT_FALSE(tracker.isRunning());
    EXPECT_EQ(tracker.focused(), std::nullopt);
    EXPECT_EQ(tracker.caretBounds(), std::nullopt);
    EXPECT_EQ(tracker.focusedTextGeometry(), std::nullopt);
    ASSERT_TRUE(tracker.start());
    EXPECT_EQ(tracker.focused(), std::nullopt);
    world.focusPassword();
    world.runUntil(passwordFocused);
    EXPECT_TRUE(passwordFocused());

    // The application quits while its field has the focus: nothing has it any more.
    world.quitFieldApp();
    world.runUntil([&] { return !tracker.focused(); });
    EXPECT_EQ(tracker.focused(), std::nullopt);
    tracker.stop();
}

}  // namespace contract
