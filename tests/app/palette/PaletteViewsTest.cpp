// The palette's views under the mouse (offscreen): clicks on the cards' hit rectangles (the
// single click waits for the double-click interval; a double click cancels it and pastes),
// Ctrl- and Shift-clicks, the "Copied!" badge's timing and its mend, the top bar's chips,
// type icons and Clear pill, the overlays' order and their backdrops, the explorer's rows,
// the arrival glow, painting only the cards in view and images under their budget.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>

#include "app/palette/PaletteOverlays.h"
#include "tests/app/palette/PaletteUiFixture.h"
#include "tests/support/QtEnvironment.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

using app::PickerFilter;

struct PaletteViews : app::testing::PaletteUi {
    double interval() const {
        return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    }
    app::CardStrip* strip() { return controller.view()->strip(); }
    QPoint cardCentre(int index) { return strip()->cardRect(index).center().toPoint(); }
    void click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(strip(), Qt::LeftButton, modifiers, cardCentre(index));
        spin();
    }
    void clickView(QPointF at) {
        QTest::mouseClick(controller.view(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
        spin();
    }
    void addCards(int n) {
        for (int i = n; i-- > 0;) env.add("card " + std::to_string(i));
    }
};

TEST_F(PaletteViews, ASingleClickWaitsForTheDoubleClickIntervalThenCopies) {
    addCards(4);
    show();
    model().setSelection({0, 1, 2});
    click(1);
    env.scheduler.advance(interval() * 0.9);
    EXPECT_EQ(model().selectedIndex(), 0);
    EXPECT_EQ(env.pasteboard.ownWriteCount(), 0);
    env.scheduler.advance(interval() * 0.2);
    EXPECT_EQ(model().selectedIndex(), 1);
    EXPECT_TRUE(model().selection().empty());
    EXPECT_EQ(clipboardText(), "card 1");
    EXPECT_EQ(strip()->copiedId(), model().items()[1].id);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_TRUE(env.hud().empty());
    // A second card's click within 0.9 s moves the badge; the first timer then clears nothing.
    env.scheduler.advance(0.5);
    click(2);
    env.scheduler.advance(interval() + 0.01);
    EXPECT_EQ(strip()->copiedId(), model().items()[2].id);
    env.scheduler.advance(0.5);
    EXPECT_EQ(strip()->copiedId(), model().items()[2].id);
    env.scheduler.advance(0.5);
    EXPECT_FALSE(strip()->copiedId());
    EXPECT_EQ(pasteKeys(), 0);
}

TEST_F(PaletteViews, ADoubleClickPastesThatOneClipAndCancelsTheSingleClick) {
    addCards(3);
    show();
    model().setSelection({0, 2});
    QTest::mouseDClick(strip(), Qt::LeftButton, Qt::NoModifier, cardCentre(1));
    spin();
    EXPECT_FALSE(controller.isVisible());
    env.scheduler.advance(interval() + 0.01);
    EXPECT_EQ(clipboardText(), "card 1");
    EXPECT_EQ(env.pasteboard.ownWriteCount(), 1);
    EXPECT_EQ(pasteKeys(), 1);
}

TEST_F(PaletteViews, CtrlAndShiftClicksBuildTheSelectionWithoutCopying) {
    addCards(6);
    show();
    click(1, Qt::ControlModifier);
    env.scheduler.advance(interval() + 0.01);
    EXPECT_EQ(model().selection(), (std::set<int>{1}));
    click(1, Qt::ControlModifier);
    env.scheduler.advance(interval() + 0.01);
    EXPECT_TRUE(model().selection().empty());
    EXPECT_EQ(model().selectedIndex(), 1);
    click(4, Qt::ShiftModifier);
    env.scheduler.advance(interval() + 0.01);
    EXPECT_EQ(model().selection(), (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(model().selectedIndex(), 4);
    EXPECT_EQ(env.pasteboard.ownWriteCount(), 0);
}

TEST_F(PaletteViews, NoCopiedBadgeWhenNothingWasWritten) {
    env.add((env.folder.path() / "gone.txt").string(), core::ClipKind::file);
    show();
    click(0);
    env.scheduler.advance(interval() + 0.01);
    EXPECT_EQ(model().selectedIndex(), 0);
    EXPECT_FALSE(strip()->copiedId());
    EXPECT_EQ(env.hud(),
              std::vector<std::string>{"Original file no longer exists [questionmark.folder]"});
}

TEST_F(PaletteViews, OnlyTheCardsInViewArePainted) {
    addCards(60);
    show();
    controller.view()->grab();
    const std::vector<int> painted = strip()->paintedIndices();
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), 0);
    EXPECT_LT(painted.size(), 10u);
    for (int i = 0; i < 30; ++i) model().moveSelection(1, false);
    controller.view()->grab();
    const std::vector<int>& later = strip()->paintedIndices();
    EXPECT_TRUE(std::find(later.begin(), later.end(), 30) != later.end());
    EXPECT_TRUE(std::find(later.begin(), later.end(), 0) == later.end());
}

TEST_F(PaletteViews, TopBarChipsTypeIconsAndClearPill) {
    env.add("one");
    env.store.setTags(env.add("two"), {"work"});
    show();
    app::PickerView::TopBar bar = controller.view()->topBar();
    EXPECT_FALSE(bar.clearPill);
    ASSERT_GE(bar.chips.size(), 4u);  // clipboard, snippets, emoji, the top tag
    EXPECT_TRUE(bar.chips[0].active);
    EXPECT_FALSE(bar.chips[0].clear);
    EXPECT_TRUE(bar.chips[3].isTopTag);
    clickView(bar.chips[3].rect.center());
    EXPECT_EQ(model().filter(), PickerFilter::tag("work"));
    EXPECT_EQ(env.defaults.stringList("recentFilterScopes").value_or(std::vector<std::string>{}),
              std::vector<std::string>{"tag:work"});
    bar = controller.view()->topBar();
    ASSERT_TRUE(bar.chips[3].clear);
    ASSERT_TRUE(bar.clearPill);
    clickView(bar.chips[3].clear->center());
    EXPECT_EQ(model().filter(), PickerFilter::clipboard());

    bar = controller.view()->topBar();
    clickView(bar.typeIcons[2].center());  // images
    EXPECT_EQ(model().typeFilter(), app::ContentType::image);
    bar = controller.view()->topBar();  // the Clear pill came in and moved the icons
    clickView(bar.typeIcons[2].center());
    EXPECT_FALSE(model().typeFilter());
    clickView(controller.view()->topBar().typeIcons[0].center());
    model().setSearchText("o");
    bar = controller.view()->topBar();
    ASSERT_TRUE(bar.clearPill);
    clickView(bar.clearPill->center());
    EXPECT_EQ(model().searchText(), "");
    EXPECT_FALSE(model().typeFilter());
    EXPECT_EQ(model().filter(), PickerFilter::clipboard());
    EXPECT_FALSE(controller.view()->topBar().clearPill);

    clickView(controller.view()->topBar().filterButton.center());
    EXPECT_TRUE(model().explorerOpen());
    clickView(controller.view()->topBar().filterButton.center());
    EXPECT_FALSE(model().explorerOpen());
}

TEST_F(PaletteViews, OverlaysStackCheatSheetOverPreviewOverExplorerAndCloseOnTheBackdrop) {
    env.add("previewed text");
    show();
    model().setExplorerOpen(true);
    model().setPreviewOpen(true);
    model().setCheatSheetOpen(true);
    spin();
    app::PickerView* view = controller.view();
    ASSERT_TRUE(view->explorer() && view->preview() && view->cheatSheet());
    const QObjectList& children = view->children();
    const auto at = [&](QObject* o) { return children.indexOf(o); };
    EXPECT_LT(at(view->explorer()), at(view->preview()));
    EXPECT_LT(at(view->preview()), at(view->cheatSheet()));
    EXPECT_GE(view->cheatSheet()->keyColumnWidth(), 96);

    QTest::mouseClick(view->cheatSheet(), Qt::LeftButton, Qt::NoModifier,
                      view->cheatSheet()->cardRect().center().toPoint());
    EXPECT_TRUE(model().cheatSheetOpen());
    QTest::mouseClick(view->cheatSheet(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    spin();
    EXPECT_FALSE(model().cheatSheetOpen());
    EXPECT_TRUE(view->preview() && view->explorer());
    EXPECT_EQ(view->preview()->textView()->toPlainText(), "previewed text");
    QTest::mouseClick(view->preview(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    spin();
    EXPECT_FALSE(model().previewOpen());
}

TEST_F(PaletteViews, APreviewWithNoCardShowsNothingUntilOneIsFocused) {
    show();
    model().setPreviewOpen(true);
    spin();
    EXPECT_EQ(controller.view()->preview(), nullptr);
    env.add("late");
    model().reloadItems();
    spin();
    ASSERT_NE(controller.view()->preview(), nullptr);
}

TEST_F(PaletteViews, ExplorerRowClicksActivateAndChevronsOnlyExpand) {
    const int64_t work = env.store.folder("Work").id;
    env.store.setFolder(env.add("r"), env.store.folder("Work/Receipts").id);
    show();
    model().setExplorerOpen(true);
    spin();
    app::ExplorerPopover* explorer = controller.view()->explorer();
    ASSERT_NE(explorer, nullptr);
    QTest::mouseClick(explorer, Qt::LeftButton, Qt::NoModifier,
                      explorer->rowRect(0).center().toPoint());
    EXPECT_TRUE(model().explorerOpen());  // a header takes no click
    QTest::mouseClick(explorer, Qt::LeftButton, Qt::NoModifier,
                      explorer->chevronRect(1).center().toPoint());
    EXPECT_FALSE(model().expandedFolderIds().count(work));
    EXPECT_TRUE(model().explorerOpen());
    QTest::mouseClick(explorer, Qt::LeftButton, Qt::NoModifier,
                      explorer->rowRect(1).center().toPoint());
    spin();
    EXPECT_FALSE(model().explorerOpen());
    EXPECT_EQ(model().filter().which(), PickerFilter::Case::folder);
}

TEST_F(PaletteViews, AClipArrivingWhileOpenGlowsForAMomentAndAnOldOneDoesNot) {
    env.add("old");
    show();
    env.clock.advance(60);
    env.add("new");
    env.scheduler.advance(0.3);  // the reload after the store change
    spin();
    ASSERT_EQ(model().items().front().text, "new");
    EXPECT_EQ(strip()->arrivedId(), model().items().front().id);
    env.scheduler.advance(1.2);
    EXPECT_FALSE(strip()->arrivedId());
    model().setSearchText("old");
    spin();
    EXPECT_FALSE(strip()->arrivedId());
}

TEST_F(PaletteViews, ImagesAreScaledToTheCardAndDecodedAfterThePaint) {
    const std::string path = (env.folder.path() / "big.png").string();
    QImage big(1600, 1000, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(QString::fromStdString(path)));
    env.add("", core::ClipKind::image, std::nullopt, path);
    show();
    controller.view()->grab();
    EXPECT_EQ(strip()->imageCount(), 0u);  // asked for, not decoded inside the paint
    env.scheduler.runPending();
    EXPECT_EQ(strip()->imageCount(), 1u);
    EXPECT_LE(strip()->imageBytes(), 4u * 178 * 186 * 4);
}

}  // namespace
