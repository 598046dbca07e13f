// The caret picker: its model and keys, where it opens (caret, element, pointer; ranges asked;
// placement rules), the palette hook, clicks outside, and the paste into the user's app.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "app/kit/FloatingPanel.h"
#include "app/panels/CaretPicker.h"
#include "app/panels/CaretPickerView.h"
#include "app/paste/PasteService.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/panels/PanelsFixture.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

using app::caret::Anchor;
using app::caret::AnchorKind;
using platform::ScreenRectF;
using platform::TextRange;

constexpr std::int64_t kEditorPid = 77;

struct CaretPickerTest : panelstest::PanelsFixture {
    platform::fake::FakePasteboard pasteboard{100};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    platform::fake::FakeFocusTracker focus;
    platform::fake::FakeKeyMonitor clicks;
    app::PasteService paste{pasteboard, keys, workspace, scheduler};
    app::CaretPickerController controller{store, paste, focus, workspace, settings, &clicks};
    bool paletteVisible = false;
    QPoint pointer{400, 300};

    CaretPickerTest() {
        workspace.setFrontmost(
            platform::RunningApp{"Editor", "org.gnome.TextEditor", kEditorPid, 1});
        focus.start();
        focus.setFocused(platform::FocusedElement{false, true, "Editor", kEditorPid});
        controller.isPaletteVisible = [this] { return paletteVisible; };
        controller.pointerLocation = [this] { return pointer; };
    }
    QWindow* window() { return controller.panel() ? controller.panel()->windowHandle() : nullptr; }
    void add(std::initializer_list<const char*> texts) {
        for (const char* text : texts) addText(text);
    }
};

TEST_F(CaretPickerTest, ModelShowsTheFirstSixAndClampsMoves) {
    for (int i = 0; i < 9; ++i) addText("clip " + std::to_string(i));
    app::CaretPickerModel& model = controller.model();
    model.setQuery("");
    ASSERT_EQ(model.items().size(), 6u);
    EXPECT_EQ(model.items()[0].text, "clip 8");
    model.move(-1);
    EXPECT_EQ(model.selectedIndex(), 0);
    model.move(+10);
    EXPECT_EQ(model.selectedIndex(), 5);
    model.setQuery("clip 3");
    ASSERT_EQ(model.items().size(), 1u);
    EXPECT_EQ(model.selectedIndex(), 0);
    model.setQuery("nothing like it");
    EXPECT_TRUE(model.items().empty());
    model.move(1);
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_FALSE(model.selectedItem());
}

TEST_F(CaretPickerTest, CtrlFiveWithThreeRowsSelectsNothingThenUpGoesToTheLastRow) {
    add({"alpha", "beta", "gamma"});
    controller.show();
    ASSERT_NE(window(), nullptr);
    QTest::keyClick(window(), Qt::Key_5, Qt::ControlModifier);
    EXPECT_TRUE(controller.isShown());
    EXPECT_EQ(controller.model().selectedIndex(), 4);
    EXPECT_EQ(pasteboard.changeCount(), 100);
    QTest::keyClick(window(), Qt::Key_Up);
    EXPECT_EQ(controller.model().selectedIndex(), 2);
    QTest::keyClick(window(), Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(controller.model().selectedIndex(), 2);
    QTest::keyClick(window(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(controller.model().selectedIndex(), 1);
}

TEST_F(CaretPickerTest, ReturnWithNoRowsStaysOpenAndTheEmptyTextsTellWhy) {
    controller.show();
    ASSERT_NE(controller.view(), nullptr);
    EXPECT_EQ(controller.view()->emptyText(), "Nothing to insert yet");
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_TRUE(controller.isShown());
    addText("something");
    QTest::keyClicks(controller.view()->searchField(), "zzz");
    EXPECT_EQ(controller.view()->emptyText(), "No matches");
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_TRUE(controller.isShown());
    EXPECT_EQ(pasteboard.changeCount(), 100);
    EXPECT_GE(controller.panel()->contentGeometry().height(), 48);
}

TEST_F(CaretPickerTest, PastesTheChosenRowAfterClosing) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* pasted;  // none: stays open
    };
    const Case cases[] = {
        {"Return pastes the first", Qt::Key_Return, Qt::NoModifier, "gamma"},
        {"Return with Shift too", Qt::Key_Return, Qt::ShiftModifier, "gamma"},
        {"Ctrl+2 pastes the second", Qt::Key_2, Qt::ControlModifier, "beta"},
        {"Ctrl+3 from the keypad", Qt::Key_3, Qt::ControlModifier | Qt::KeypadModifier, "alpha"},
        {"keypad Enter goes to the field", Qt::Key_Enter, Qt::KeypadModifier, nullptr},
        {"Ctrl+7 is not a row key", Qt::Key_7, Qt::ControlModifier, nullptr},
    };
    add({"alpha", "beta", "gamma"});
    for (const auto& c : cases) {
        controller.show();
        ASSERT_NE(window(), nullptr) << c.name;
        const std::int64_t before = pasteboard.changeCount();
        QTest::keyClick(window(), c.key, c.modifiers);
        if (c.pasted) {
            EXPECT_FALSE(controller.isShown()) << c.name;
            EXPECT_EQ(controller.panel(), nullptr) << c.name;
            EXPECT_EQ(pasteboard.readString(), std::string(c.pasted)) << c.name;
            EXPECT_TRUE(paste.isPasting()) << c.name;
            scheduler.advance(1);
        } else {
            EXPECT_TRUE(controller.isShown()) << c.name;
            EXPECT_EQ(pasteboard.changeCount(), before) << c.name;
            controller.close();
        }
    }
}

TEST_F(CaretPickerTest, TypingSearchesAndEscapeCloses) {
    add({"apple pie", "banana", "apricot jam"});
    controller.show();
    controller.model().move(2);
    QTest::keyClicks(controller.view()->searchField(), "ap");
    EXPECT_EQ(controller.model().query(), "ap");
    EXPECT_EQ(controller.model().items().size(), 2u);
    EXPECT_EQ(controller.model().selectedIndex(), 0);
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_FALSE(controller.isShown());
    // The next show starts from the empty query again.
    controller.show();
    EXPECT_EQ(controller.model().query(), "");
    EXPECT_EQ(controller.view()->searchField()->text(), "");
    EXPECT_EQ(controller.model().items().size(), 3u);
}

TEST_F(CaretPickerTest, ARowClickPastesIt) {
    add({"first", "second"});
    controller.show();
    app::CaretPickerView* view = controller.view();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rowRect(1).center());
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(pasteboard.readString(), std::string("first"));
}

TEST_F(CaretPickerTest, NothingOpensWhileThePaletteShowsAndTheToggleClosesAndOpens) {
    paletteVisible = true;
    controller.toggle();
    EXPECT_FALSE(controller.isShown());
    EXPECT_EQ(focus.geometryRequests(), 0);
    paletteVisible = false;
    controller.toggle();
    EXPECT_TRUE(controller.isShown());
    EXPECT_EQ(controller.panel()->level(), kit::PanelLevel::PopUpMenu);
    EXPECT_EQ(controller.panel()->kind(), kit::PanelKind::Key);
    EXPECT_EQ(controller.panel()->contentGeometry().width(), 340);
    controller.toggle();
    EXPECT_FALSE(controller.isShown());
}

TEST_F(CaretPickerTest, AClickInAnotherAppClosesOneInsideDoesNot) {
    controller.show();
    EXPECT_TRUE(clicks.isRunning());
    pointer = controller.panel()->frameGeometry().center();
    clicks.click();
    EXPECT_TRUE(controller.isShown());
    pointer = controller.panel()->frameGeometry().bottomRight() + QPoint(40, 40);
    clicks.click(3);
    EXPECT_FALSE(controller.isShown());
    EXPECT_FALSE(clicks.isRunning());
}

// --- where it opens --------------------------------------------------------------------------

TEST_F(CaretPickerTest, RangesAskedForACaretOrASelection) {
    struct Case {
        const char* name;
        TextRange selection;
        std::vector<TextRange> asked;
    };
    const Case cases[] = {
        {"caret at the start", {0, 0}, {{0, 1}, {0, 1}, {0, 0}}},
        {"caret inside", {5, 0}, {{4, 1}, {5, 1}, {5, 0}}},
        {"a selection by itself", {3, 4}, {{3, 4}}},
    };
    for (const auto& c : cases) {
        focus.clearRangesAsked();
        focus.setSelection(c.selection);
        controller.show();
        EXPECT_EQ(focus.rangesAsked(), c.asked) << c.name;
        controller.close();
    }
}

TEST_F(CaretPickerTest, FallbacksFromCaretToElementToPointer) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const platform::ScreenRect field{100, 200, 300, 30};
    struct Case {
        const char* name;
        std::vector<std::pair<TextRange, std::optional<ScreenRectF>>> bounds;  // for caret (5, 0)
        std::optional<platform::ScreenRect> extents;
        std::int64_t focusPid;
        bool answers;
        Anchor expected;
    };
    const std::vector<Case> cases = {
        {"the character before the caret",
         {{{4, 1}, ScreenRectF{150, 205, 7, 16}}},
         field,
         kEditorPid,
         true,
         {QRectF(150, 205, 7, 16), AnchorKind::Caret}},
        {"a zero rectangle at the origin, then the next character",
         {{{4, 1}, ScreenRectF{0, 0, 0, 0}}, {{5, 1}, ScreenRectF{157, 205, 7, 16}}},
         field,
         kEditorPid,
         true,
         {QRectF(157, 205, 7, 16), AnchorKind::Caret}},
        {"a zero-height rectangle away from the origin counts",
         {{{4, 1}, ScreenRectF{150, 205, 0, 0}}},
         field,
         kEditorPid,
         true,
         {QRectF(150, 205, 0, 0), AnchorKind::Caret}},
        {"non-finite rectangles, then the caret's own",
         {{{4, 1}, ScreenRectF{150, 205, nan, 16}},
          {{5, 1}, ScreenRectF{150, 205, 7, inf}},
          {{5, 0}, ScreenRectF{157, 205, 0, 16}}},
         field,
         kEditorPid,
         true,
         {QRectF(157, 205, 0, 16), AnchorKind::Caret}},
        {"no usable range: the element",
         {{{4, 1}, ScreenRectF{0, 0, 0, 0}}},
         field,
         kEditorPid,
         true,
         {QRectF(100, 200, 300, 30), AnchorKind::Element}},
        {"an element one pixel wide: the pointer",
         {},
         platform::ScreenRect{100, 200, 1, 30},
         kEditorPid,
         true,
         {QRectF(400, 300, 0, 0), AnchorKind::Pointer}},
        {"another app's focus: the pointer",
         {{{4, 1}, ScreenRectF{150, 205, 7, 16}}},
         field,
         999,
         true,
         {QRectF(400, 300, 0, 0), AnchorKind::Pointer}},
        {"no answer in time: the pointer",
         {{{4, 1}, ScreenRectF{150, 205, 7, 16}}},
         field,
         kEditorPid,
         false,
         {QRectF(400, 300, 0, 0), AnchorKind::Pointer}},
    };
    for (const auto& c : cases) {
        platform::fake::FakeFocusTracker tracker;
        tracker.start();
        tracker.setFocused(platform::FocusedElement{false, true, "Editor", c.focusPid});
        tracker.setSelection(TextRange{5, 0});
        for (const auto& [range, rect] : c.bounds) tracker.setRangeBounds(range, rect);
        tracker.setElementExtents(c.extents);
        tracker.setAnswers(c.answers);
        app::CaretPickerController picker(store, paste, tracker, workspace, settings);
        picker.pointerLocation = [this] { return pointer; };
        picker.show();
        ASSERT_TRUE(picker.lastAnchor()) << c.name;
        EXPECT_EQ(*picker.lastAnchor(), c.expected) << c.name;
        picker.close();
    }
}

TEST_F(CaretPickerTest, WithOnlyThePointerTheLeftEdgeIs12RightAndTheTop8Below) {
    focus.setFocused(std::nullopt);
    controller.show();
    const QRect frame = controller.panel()->contentGeometry();
    EXPECT_EQ(frame.topLeft(), QPoint(412, 308));
}

TEST(CaretPlacement, PanelOriginRules) {
    using app::caret::panelOrigin;
    const QRect vf(0, 30, 1000, 770);  // visible 30..800
    const QSize size(340, 200);
    struct Case {
        const char* name;
        Anchor anchor;
        QPoint expected;
    };
    const Case cases[] = {
        {"below the caret, 6 to its left",
         {QRectF(300, 100, 2, 16), AnchorKind::Caret},
         QPoint(294, 124)},
        {"pointer: 12 right, 8 below",
         {QRectF(300, 100, 0, 0), AnchorKind::Pointer},
         QPoint(312, 108)},
        {"near the bottom: above the caret",
         {QRectF(300, 700, 2, 16), AnchorKind::Caret},
         QPoint(294, 700 - 8 - 200)},
        {"near the left edge: 8 inside",
         {QRectF(2, 100, 2, 16), AnchorKind::Caret},
         QPoint(8, 124)},
        {"near the right edge: 8 inside",
         {QRectF(990, 100, 2, 16), AnchorKind::Caret},
         QPoint(1000 - 340 - 8, 124)},
        {"above the visible top: pushed down to 8 under it",
         {QRectF(300, -100, 2, 16), AnchorKind::Caret},
         QPoint(294, 38)},
        {"a tall element, neither side fits: bottom 8 over the visible bottom",
         {QRectF(100, 150, 600, 560), AnchorKind::Element},
         QPoint(94, 800 - 8 - 200)},
        {"exactly fits below",
         {QRectF(300, 800 - 8 - 200 - 8 - 16, 2, 16), AnchorKind::Caret},
         QPoint(294, 800 - 8 - 200)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(panelOrigin(c.anchor, size, vf), c.expected) << c.name;
    }
}

TEST(CaretPlacement, AccessibilityPixelsBecomeLogicalCoordinates) {
    using app::caret::ScreenScale;
    using app::caret::toLogical;
    const std::vector<ScreenScale> screens = {{QRect(0, 0, 1280, 800), 1.0},
                                              {QRect(1280, 0, 960, 540), 2.0}};
    EXPECT_EQ(toLogical(ScreenRectF{100, 50, 10, 20}, screens), QRectF(100, 50, 10, 20));
    // On the doubled screen, 200 device pixels past its corner are 100 logical ones.
    EXPECT_EQ(toLogical(ScreenRectF{1480, 100, 10, 20}, screens), QRectF(1380, 50, 5, 10));
    // Outside every screen: unchanged.
    EXPECT_EQ(toLogical(ScreenRectF{-50, -50, 4, 4}, screens), QRectF(-50, -50, 4, 4));
}

}  // namespace
