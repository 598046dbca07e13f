// The palette's keys on a real panel (offscreen, each key sent to the panel's window), the
// paste of one and several cards, the closing rules, and the mends: "Copied" only for a write
// that happened, a multi-card paste of empty texts writes nothing, the focused card comes into
// view when the cards are replaced, and the keyboard returns to the search field when the
// explorer closes.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/palette/PaletteOverlays.h"
#include "app/settings/TourEvents.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "tests/app/palette/PaletteUiFixture.h"
#include "tests/support/QtEnvironment.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

using app::PickerFilter;
using app::testing::PaletteUi;

struct PaletteKeys : PaletteUi {
    // Cards in strip order: texts[0] is the first card.
    std::vector<int64_t> addCards(std::vector<std::string> texts) {
        std::vector<int64_t> ids(texts.size());
        for (std::size_t i = texts.size(); i-- > 0;) ids[i] = env.add(texts[i]);
        return ids;
    }
};

TEST_F(PaletteKeys, ShowsAlongTheBottomOfTheFrameAndAnnouncesIt) {
    int shown = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        app::TourEvents::paletteDidShow, nullptr, nullptr, [&](const auto&) { ++shown; });
    std::vector<std::string> logged;
    base::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    show();
    base::setLogSink(nullptr);
    base::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.panel()->contentGeometry(), QRect(24, 800 - 16 - 280, 1152, 280));
    EXPECT_EQ(shown, 1);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "Quorvel: palette appearance=light"),
              logged.end());
    EXPECT_TRUE(model().isActive());
    EXPECT_TRUE(controller.view()->searchField()->hasFocus());
    controller.close();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_FALSE(model().isActive());
}

TEST_F(PaletteKeys, EscapePeelsEveryLayerInOrderAndSkipsAbsentOnes) {
    env.add("alpha");
    const int64_t folder = env.store.folder("Work").id;
    env.store.setFolder(env.add("beta"), folder);
    show();
    auto layers = [&] {
        return std::vector<bool>{
            model().cheatSheetOpen(),         model().previewOpen(),
            model().typeFilter().has_value(), !(model().filter() == PickerFilter::clipboard()),
            !model().searchText().empty(),    controller.isVisible()};
    };
    model().setSearchText("a");
    model().setFilter(model().catalog()[2]);
    model().setTypeFilter(app::ContentType::text);
    model().setPreviewOpen(true);
    model().setCheatSheetOpen(true);
    const std::vector<std::vector<bool>> expected = {
        {false, true, true, true, true, true},     {false, false, true, true, true, true},
        {false, false, false, true, true, true},   {false, false, false, false, true, true},
        {false, false, false, false, false, true}, {false, false, false, false, false, false}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        key(Qt::Key_Escape);
        EXPECT_EQ(layers(), expected[i]) << "after Escape " << i + 1;
    }
    // Only the search text and the preview: two presses peel them, the third closes.
    show();
    model().setPreviewOpen(true);
    model().setSearchText("a");
    key(Qt::Key_Escape);
    EXPECT_FALSE(model().previewOpen());
    EXPECT_EQ(model().searchText(), "a");
    key(Qt::Key_Escape);
    EXPECT_EQ(model().searchText(), "");
    EXPECT_TRUE(controller.isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(PaletteKeys, ScopeKeysWrapBothWays) {
    env.add("one");
    show();
    const std::vector<PickerFilter> chips = model().chips();
    ASSERT_GE(chips.size(), 3u);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        PickerFilter expected;
    };
    const std::vector<Case> cases = {
        {Qt::Key_Left, Qt::ControlModifier, chips.back()},
        {Qt::Key_Right, Qt::ControlModifier, chips.front()},
        {Qt::Key_Backtab, Qt::ShiftModifier, chips.back()},
        {Qt::Key_Tab, Qt::NoModifier, chips.front()},
        {Qt::Key_Tab, Qt::NoModifier, chips[1]},
    };
    for (const Case& c : cases) {
        key(c.key, c.modifiers);
        EXPECT_EQ(model().filter(), c.expected) << c.key;
    }
}

TEST_F(PaletteKeys, BackspaceReachesTheFieldAndCtrlBackspaceDeletesTheFocusedCard) {
    const auto ids = addCards({"first", "second"});
    show();
    type("fir");
    EXPECT_EQ(model().searchText(), "fir");
    key(Qt::Key_Backspace);
    EXPECT_EQ(model().searchText(), "fi");
    EXPECT_EQ(controller.view()->searchField()->text(), "fi");
    key(Qt::Key_Backspace, Qt::ControlModifier);
    const auto history = env.store.fetchHistory(10);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, ids[1]);
}

TEST_F(PaletteKeys, CtrlThreeWithCardsOneAndFiveSelectedPastesTheThreeJoined) {
    addCards({"c1", "c2", "c3", "c4", "c5"});
    show();
    model().setSelection({0, 4});
    key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(clipboardText(), "c1\nc3\nc5");
    EXPECT_EQ(env.paste.selfWriteChangeCount(), env.pasteboard.changeCount());
    EXPECT_EQ(pasteKeys(), 1);
}

TEST_F(PaletteKeys, CtrlNineWithFourCardsPastesTheFocusedCard) {
    addCards({"c1", "c2", "c3", "c4"});
    show();
    key(Qt::Key_Right);
    key(Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(clipboardText(), "c2");
    EXPECT_EQ(pasteKeys(), 1);
}

TEST_F(PaletteKeys, AltReturnCopiesWithoutAPasteKeyAndSaysCopied) {
    addCards({"only"});
    show();
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(clipboardText(), "only");
    EXPECT_EQ(pasteKeys(), 0);
    EXPECT_EQ(env.hud(), std::vector<std::string>{"Copied [checkmark.circle.fill]"});
}

TEST_F(PaletteKeys, KeypadEnterPastesAsReturnDoes) {
    addCards({"pad"});
    show();
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clipboardText(), "pad");
    EXPECT_EQ(pasteKeys(), 1);
}

TEST_F(PaletteKeys, OrganizeKeysSkipEmojiCardsAndReloadAfterThePanel) {
    const auto ids = addCards({"stored"});
    show();
    key(Qt::Key_T, Qt::ControlModifier);
    key(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(organized.size(), 2u);
    EXPECT_EQ(organized[0].id, ids[0]);
    EXPECT_EQ(organized[0].field, app::OrganizeView::Field::tags);
    EXPECT_EQ(organized[1].field, app::OrganizeView::Field::pinboard);
    EXPECT_TRUE(controller.isVisible());
    key(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(model().filter(), PickerFilter::emoji());
    key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(organized.size(), 2u);
}

TEST_F(PaletteKeys, CtrlJTwicePausesThenResumesCapture) {
    show();
    key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_TRUE(settings.capturePaused());
    key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(settings.capturePaused());
    EXPECT_EQ(env.hud(), (std::vector<std::string>{"Capture paused [pause.circle.fill]",
                                                   "Capture resumed [record.circle]"}));
}

TEST_F(PaletteKeys, ExplorerArrowsMoveTheCaretWithAFilterAndCollapseWithCtrl) {
    const int64_t work = env.store.folder("Work").id;
    const int64_t receipts = env.store.folder("Work/Receipts").id;
    env.store.setFolder(env.add("r"), receipts);
    show();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(model().explorerOpen());
    app::ExplorerPopover* explorer = controller.view()->explorer();
    ASSERT_NE(explorer, nullptr);
    EXPECT_TRUE(explorer->searchField()->hasFocus());
    type("wo");
    EXPECT_EQ(model().explorerSearch(), "wo");
    EXPECT_EQ(explorer->searchField()->cursorPosition(), 2);
    key(Qt::Key_Left);
    EXPECT_EQ(explorer->searchField()->cursorPosition(), 1);
    EXPECT_TRUE(model().explorerOpen());
    // Down highlights the first pinboard; Ctrl+Left collapses it, whatever the filter.
    model().setExplorerSearch("");
    explorer->searchField()->clear();
    key(Qt::Key_Down);
    ASSERT_EQ(model().explorerSelection(), 1);
    ASSERT_TRUE(model().expandedFolderIds().count(work));
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(model().expandedFolderIds().count(work));
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(model().expandedFolderIds().count(work));
    key(Qt::Key_Return);
    EXPECT_FALSE(model().explorerOpen());
    EXPECT_EQ(model().filter().which(), PickerFilter::Case::folder);
}

TEST_F(PaletteKeys, ClosingTheExplorerGivesTheKeyboardBackToTheSearchField) {
    show();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(controller.view()->explorer()->searchField()->hasFocus());
    key(Qt::Key_Escape);
    EXPECT_FALSE(model().explorerOpen());
    EXPECT_TRUE(controller.view()->searchField()->hasFocus());
    type("x");
    EXPECT_EQ(model().searchText(), "x");
}

// --- mends ------------------------------------------------------------------------------------

TEST_F(PaletteKeys, AMultiPasteOfEmptyTextsWritesNothingSendsNoKeyAndSaysNothing) {
    env.pasteboard.simulateForeignWrite({.text = std::string("the user's own")});
    const int64_t a = env.snippet("blank one", "");
    const int64_t b = env.snippet("blank two", "");
    show();
    model().setFilter(PickerFilter::snippets());
    model().refresh();
    ASSERT_EQ(model().items().size(), 2u);
    (void)a;
    (void)b;
    model().setSelection({0, 1});
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(clipboardText(), "the user's own");
    EXPECT_EQ(env.pasteboard.ownWriteCount(), 0);
    EXPECT_EQ(pasteKeys(), 0);
    EXPECT_TRUE(env.hud().empty());
}

TEST_F(PaletteKeys, AMultiPasteLeavesEmptyTextsOutWithoutATrailingNewline) {
    env.snippet("blank", "");
    env.snippet("full", "kept");
    show();
    model().setFilter(PickerFilter::snippets());
    model().refresh();
    model().setSelection({0, 1});
    key(Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "kept");
    EXPECT_EQ(pasteKeys(), 1);
}

TEST_F(PaletteKeys, CopiedIsNotShownWhenTheFileIsGone) {
    env.add((env.folder.path() / "gone.txt").string(), core::ClipKind::file);
    show();
    key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(env.hud(),
              std::vector<std::string>{"Original file no longer exists [questionmark.folder]"});
}

TEST_F(PaletteKeys, AMultiPasteWaitsBehindAPasteStillDueItsKey) {
    addCards({"c1", "c2"});
    env.keys.setManualRun(true);
    show();
    ASSERT_TRUE(env.paste.paste(model().items()[1], true));
    env.scheduler.advance(0.2);  // its key is out, not yet delivered
    ASSERT_TRUE(env.paste.isPasting());
    model().setSelection({0, 1});
    key(Qt::Key_Return);
    EXPECT_EQ(clipboardText(), "c2");  // the earlier paste's clip stays under its key
    env.keys.runPending();
    env.scheduler.advance(0.2);
    EXPECT_EQ(clipboardText(), "c1\nc2");
}

TEST_F(PaletteKeys, ReplacedCardsBringTheFocusedCardIntoView) {
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back("card " + std::to_string(i));
    addCards(texts);
    show();
    app::CardStrip* strip = controller.view()->strip();
    strip->setScrollOffset(strip->maxScrollOffset());
    ASSERT_GT(strip->scrollOffset(), 0);
    model().reloadItems();
    spin();
    EXPECT_EQ(model().selectedIndex(), 0);
    EXPECT_EQ(strip->scrollOffset(), 0);
    EXPECT_TRUE(strip->rect().contains(strip->cardRect(0).toRect()));
}

// --- closing from outside ---------------------------------------------------------------------

TEST_F(PaletteKeys, APressOutsideOurWindowsClosesAndOneInsideDoesNot) {
    show();
    pointer = controller.panel()->geometry().center();
    clicks.click(1);
    EXPECT_TRUE(controller.isVisible());
    pointer = QPoint(5, 5);
    clicks.click(2);  // the middle button is not a press that closes
    EXPECT_TRUE(controller.isVisible());
    clicks.click(3);
    EXPECT_FALSE(controller.isVisible());
}

TEST_F(PaletteKeys, TheKeyboardLeavingForAnotherApplicationCloses) {
    show();
    emit controller.panel()->focusLeftApplication();
    EXPECT_FALSE(controller.isVisible());
}

}  // namespace
