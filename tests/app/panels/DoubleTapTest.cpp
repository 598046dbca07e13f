// The double tap of Ctrl: the state machine against the global monitor's events on a fake
// clock, and the taps typed into our own windows, each counted once.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "app/panels/DoubleTapCommandMonitor.h"
#include "base/Clock.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "tests/app/panels/PanelsFixture.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

using platform::kAlt;
using platform::kCapsLock;
using platform::kControl;
using platform::kShift;
using platform::fake::FakeKeyMonitor;

// One step of a script: wait, then one event.
struct Step {
    double after = 0;  // seconds since the previous step
    platform::KeyMonitorEvent event;
};
Step mods(double after, platform::Modifiers modifiers) {
    return {after, FakeKeyMonitor::modifiersChanged(modifiers)};
}
Step key(double after, platform::Key k, platform::Modifiers modifiers = 0) {
    return {after, FakeKeyMonitor::keyDown(k, modifiers)};
}
Step click(double after, platform::Modifiers modifiers) {
    platform::KeyMonitorEvent event = FakeKeyMonitor::mousePress(1);
    event.modifiers = modifiers;
    return {after, event};
}

struct DoubleTapTest : ::testing::Test {
    base::FakeClock clock;
    FakeKeyMonitor keys;
    app::DoubleTapCommandMonitor monitor{keys, clock};
    int fired = 0;

    DoubleTapTest() {
        monitor.onDoubleTap = [this] { ++fired; };
        monitor.start();
    }
    void play(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            clock.advance(step.after);
            keys.deliver(step.event);
        }
    }
};

TEST_F(DoubleTapTest, TheCasesOfTheTap) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int fires;
    };
    const std::vector<Case> cases = {
        {"two taps within 0.35 s", {mods(0, kControl), mods(0.05, 0), mods(0.1, kControl)}, 1},
        {"held long between presses still counts press to press",
         {mods(0, kControl), mods(0.3, 0), mods(0.04, kControl)},
         1},
        {"a third quick tap starts a new pair",
         {mods(0, kControl), mods(0.05, 0), mods(0.05, kControl), mods(0.05, 0),
          mods(0.05, kControl)},
         1},
        {"four quick taps are two pairs",
         {mods(0, kControl), mods(0.05, 0), mods(0.05, kControl), mods(0.05, 0),
          mods(0.05, kControl), mods(0.05, 0), mods(0.05, kControl)},
         2},
        {"0.36 s apart is too slow", {mods(0, kControl), mods(0.1, 0), mods(0.26, kControl)}, 0},
        {"the slow second tap is the first of a new pair",
         {mods(0, kControl), mods(0.1, 0), mods(0.3, kControl), mods(0.05, 0),
          mods(0.05, kControl)},
         1},
        {"Ctrl+C between: no double tap",
         {mods(0, kControl), key(0.02, platform::Key::c, kControl), mods(0.02, 0),
          mods(0.05, kControl)},
         0},
        {"Ctrl+Shift chord, then a tap: the tap is a first tap",
         {mods(0, kControl | kShift), mods(0.02, 0), mods(0.05, kControl), mods(0.05, 0),
          mods(0.05, kControl)},
         1},
        {"a chord between two taps interrupts",
         {mods(0, kControl), mods(0.02, 0), mods(0.02, kControl | kAlt), mods(0.02, 0),
          mods(0.02, kControl)},
         0},
        {"Shift, then Ctrl added, then Shift released: a first tap",
         {mods(0, kShift), mods(0.02, kShift | kControl), mods(0.02, kControl), mods(0.05, 0),
          mods(0.05, kControl)},
         1},
        {"Caps Lock engaged: never Ctrl alone",
         {mods(0, kCapsLock), mods(0.02, kCapsLock | kControl), mods(0.02, kCapsLock),
          mods(0.05, kCapsLock | kControl)},
         0},
        {"Ctrl+click between: no double tap",
         {mods(0, kControl), click(0.02, kControl), mods(0.02, 0), mods(0.05, kControl)},
         0},
        {"a click with Ctrl up between two taps does not interrupt",
         {mods(0, kControl), mods(0.02, 0), click(0.02, 0), mods(0.05, kControl)},
         1},
        {"a key typed after the release interrupts",
         {mods(0, kControl), mods(0.02, 0), key(0.02, platform::Key::a), mods(0.05, kControl)},
         0},
    };
    for (const auto& c : cases) {
        // A fresh machine for each case: the state of one must not carry into the next.
        app::DoubleTapCommandMonitor fresh{keys, clock};
        int count = 0;
        fresh.onDoubleTap = [&] { ++count; };
        fresh.start();
        clock.advance(5);
        play(c.steps);
        EXPECT_EQ(count, c.fires) << c.name;
        fresh.stop();
    }
}

TEST_F(DoubleTapTest, StartTwiceListensOnceAndStopEndsIt) {
    monitor.start();
    EXPECT_EQ(keys.startCount(), 2);
    clock.advance(5);
    play({mods(0, kControl), mods(0.05, 0), mods(0.05, kControl)});
    EXPECT_EQ(fired, 1);
    monitor.stop();
    EXPECT_FALSE(keys.isRunning());
    play({mods(0.05, 0), mods(0.5, kControl), mods(0.05, 0), mods(0.05, kControl)});
    EXPECT_EQ(fired, 1);
}

TEST_F(DoubleTapTest, TapsInOurOwnWindowCountOnceEach) {
    // While our window has the keyboard the global monitor drops its keys; the window's own
    // events carry them, and a key passing through nested widgets is still one key.
    keys.setOwnWindowHasKeyboard(true);
    QWidget outer;
    QWidget* inner = new QWidget(&outer);
    inner->setFocusPolicy(Qt::StrongFocus);
    outer.show();
    inner->setFocus();
    QWindow* window = outer.windowHandle();
    ASSERT_NE(window, nullptr);
    clock.advance(5);

    QTest::keyPress(window, Qt::Key_Control);
    QTest::keyRelease(window, Qt::Key_Control, Qt::ControlModifier);
    clock.advance(0.1);
    QTest::keyPress(window, Qt::Key_Control);
    EXPECT_EQ(fired, 1);
    QTest::keyRelease(window, Qt::Key_Control, Qt::ControlModifier);

    // Ctrl+V typed in the window between taps interrupts.
    clock.advance(1);
    QTest::keyPress(window, Qt::Key_Control);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    QTest::keyRelease(window, Qt::Key_Control, Qt::ControlModifier);
    clock.advance(0.1);
    QTest::keyPress(window, Qt::Key_Control);
    QTest::keyRelease(window, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);

    // A Ctrl+click in the window interrupts too.
    clock.advance(1);
    QTest::keyPress(window, Qt::Key_Control);
    QTest::mouseClick(window, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    QTest::keyRelease(window, Qt::Key_Control, Qt::ControlModifier);
    clock.advance(0.1);
    QTest::keyPress(window, Qt::Key_Control);
    QTest::keyRelease(window, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
}

}  // namespace
