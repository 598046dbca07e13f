// The floating pill: its texts, the saved corner (parse, fallback, drag), hover geometry and the
// click-through region, pastes, the menu, and the list following the store.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "app/kit/FloatingPanel.h"
#include "app/panels/FloatingPill.h"
#include "app/paste/PasteService.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/panels/PanelsFixture.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

namespace pill = app::pill;

TEST(PillText, CapsuleAndRowTexts) {
    auto clip = [](std::string text) {
        core::ClipItem item;
        item.text = std::move(text);
        return item;
    };
    EXPECT_EQ(pill::capsuleText({}), "Stowbox empty");
    struct Case {
        std::string text;
        QString shown;
    };
    const std::string long50(50, 'x');
    const std::string thumbs = "\U0001F44D\U0001F3FD";
    std::string emoji45;
    for (int i = 0; i < 45; ++i) emoji45 += thumbs;
    std::string emoji40;
    for (int i = 0; i < 40; ++i) emoji40 += thumbs;
    const Case cases[] = {
        {"first line\nsecond line\nthird", "first line second line third"},
        {"  padded  \n", "padded"},
        {long50, QString(40, QLatin1Char('x'))},
        {emoji45, QString::fromStdString(emoji40)},
        {"\u05e9\u05dc\u05d5\u05dd\n\u05e2\u05d5\u05dc\u05dd",
         QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pill::capsuleText({clip(c.text)}), c.shown) << c.text;
        EXPECT_EQ(pill::rowText(clip(c.text)), c.shown) << c.text;
    }
}

TEST(PillOrigin, ParsedLeniently) {
    struct Case {
        const char* text;
        QPoint parsed;
    };
    const Case cases[] = {
        {"{12, 34}", {12, 34}},      {"{12.6,-3}", {13, -3}},
        {"12 34", {12, 34}},         {"{5}", {5, 0}},
        {"garbage", {0, 0}},         {"", {0, 0}},
        {"{1e99, 7}", {1000000, 7}}, {"{-, 7}", {7, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(pill::parseOrigin(c.text), c.parsed) << c.text;
    EXPECT_EQ(pill::formatOrigin({980, 716}), "{980, 716}");
    EXPECT_EQ(pill::parseOrigin(pill::formatOrigin({-40, 716})), QPoint(-40, 716));
}

TEST(PillOrigin, ASavedCornerOnNoScreenFallsBackToTheDefault) {
    const QRect primary(0, 0, 1280, 770);  // a panel takes the top 30 of 800
    const std::vector<QRect> visible = {primary, QRect(1280, 0, 1920, 1080)};
    EXPECT_EQ(pill::defaultOrigin(primary), QPoint(980, 746));
    struct Case {
        const char* name;
        std::optional<std::string> saved;
        QPoint used;
    };
    const Case cases[] = {
        {"nothing saved", std::nullopt, {980, 746}},
        {"on the primary screen", "{100, 500}", {100, 500}},
        {"on the second screen", "{2000, 900}", {2000, 900}},
        {"partly on a screen", "{1200, 60}", {1200, 60}},
        {"the (0, 0) fallback sits above every screen", "{0, 0}", {980, 746}},
        {"unparsable", "nonsense", {980, 746}},
        {"a monitor unplugged", "{4000, 500}", {980, 746}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pill::resolveOrigin(c.saved, visible, primary), c.used) << c.name;
}

struct PillTest : panelstest::PanelsFixture {
    platform::fake::FakePasteboard pasteboard{100};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    app::PasteService paste{pasteboard, keys, workspace, scheduler};
    app::FloatingPillController controller{store, paste, settings, scheduler.executor()};
    int paletteToggles = 0;

    PillTest() {
        workspace.setFrontmost(platform::RunningApp{"Editor", "org.gnome.TextEditor", 77, 1});
        controller.togglePalette = [this] { ++paletteToggles; };
    }
    QRect visible() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    QPoint corner() const {
        const QRect frame = controller.panel()->contentGeometry();
        return {frame.x(), frame.y() + frame.height()};
    }
};

TEST_F(PillTest, ShowsOnceAtTheDefaultCornerWithoutTakingTheKeyboard) {
    controller.show();
    controller.show();
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_EQ(controller.panel()->kind(), kit::PanelKind::NonKey);
    EXPECT_EQ(controller.panel()->contentGeometry().size(), QSize(260, 44));
    EXPECT_EQ(corner(), pill::defaultOrigin(visible()));
    EXPECT_EQ(qApp->topLevelWidgets().count(controller.panel()), 1);
    controller.hide();
    EXPECT_FALSE(controller.isShown());
    controller.hide();  // nothing shown: nothing happens
}

TEST_F(PillTest, AnUnusableSavedCornerIsNotUsedAndStaysUntilADrag) {
    defaults.set(app::FloatingPillController::kOriginKey, std::string("{0, 0}"));
    controller.show();
    EXPECT_EQ(corner(), pill::defaultOrigin(visible()));
    spin();
    EXPECT_EQ(defaults.string(app::FloatingPillController::kOriginKey), "{0, 0}");

    // The user drags it: the new corner is saved, and the next show puts it there.
    const QRect moved = controller.panel()->contentGeometry().translated(-200, -100);
    controller.panel()->setContentGeometry(moved);
    spin();
    const std::string saved = pill::formatOrigin({moved.x(), moved.y() + moved.height()});
    EXPECT_EQ(defaults.string(app::FloatingPillController::kOriginKey), saved);
    controller.hide();
    controller.show();
    EXPECT_EQ(pill::formatOrigin(corner()), saved);
}

TEST_F(PillTest, HoverGrowsUpwardAndShowsTheListFromTwoClips) {
    addText("only one");
    controller.show();
    const QPoint kept = corner();
    controller.setHovered(true);
    EXPECT_EQ(controller.panel()->contentGeometry().size(), QSize(260, 180));
    EXPECT_EQ(corner(), kept);
    EXPECT_FALSE(controller.view()->listShown());
    // Only the capsule takes clicks: the empty space above it lets them through.
    const QRegion region = controller.view()->clickRegion();
    EXPECT_TRUE(region.contains(controller.view()->capsuleRect().center()));
    EXPECT_FALSE(region.contains(QPoint(130, 40)));

    for (const char* text : {"two", "three", "four", "five", "six"}) addText(text);
    scheduler.runPending();
    ASSERT_EQ(controller.model().recent().size(), 5u);
    ASSERT_TRUE(controller.view()->listShown());
    const QRect list = *controller.view()->listRect();
    EXPECT_LT(list.bottom(), controller.view()->capsuleRect().top());
    EXPECT_GE(list.top(), 0);
    EXPECT_TRUE(controller.view()->clickRegion().contains(list.center()));

    controller.setHovered(false);
    EXPECT_EQ(controller.panel()->contentGeometry().size(), QSize(260, 44));
    EXPECT_EQ(corner(), kept);
    EXPECT_FALSE(controller.view()->listShown());
}

TEST_F(PillTest, ClicksPasteTheCapsuleOrARowAndDoNothingWhenEmpty) {
    controller.show();
    app::PillView* view = controller.view();
    EXPECT_EQ(pill::capsuleText(controller.model().recent()), "Stowbox empty");
    QTest::mouseClick(view, Qt::LeftButton, {}, view->capsuleRect().center());
    EXPECT_EQ(pasteboard.changeCount(), 100);

    for (const char* text : {"oldest", "middle", "newest"}) addText(text);
    scheduler.runPending();
    EXPECT_EQ(pill::capsuleText(controller.model().recent()), "newest");
    QTest::mouseClick(view, Qt::LeftButton, {}, view->capsuleRect().center());
    EXPECT_EQ(pasteboard.readString(), std::string("newest"));
    scheduler.advance(1);

    controller.setHovered(true);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rowRect(1).center());
    EXPECT_EQ(pasteboard.readString(), std::string("oldest"));
    scheduler.advance(1);
    EXPECT_TRUE(controller.isShown());
}

TEST_F(PillTest, APinnedClipHeadsTheCapsuleAndNewCopiesFollowTheStore) {
    const core::ClipItem pinned = addText("pinned note");
    store.setPinned(pinned.id, true);
    controller.show();
    addText("fresh copy");
    scheduler.runPending();
    EXPECT_EQ(pill::capsuleText(controller.model().recent()), "pinned note");
    EXPECT_EQ(controller.model().recent()[1].text, "fresh copy");
}

TEST_F(PillTest, TheMenuOpensThePalettePausesAndHides) {
    controller.show();
    std::unique_ptr<QMenu> menu(controller.buildMenu(nullptr));
    QStringList texts;
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"Open Palette (Shift+Super+V)", "Pause Capture", "-",
                                  "Hide Paste Button"}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(paletteToggles, 1);
    menu->actions()[1]->trigger();
    EXPECT_TRUE(settings.capturePaused());
    std::unique_ptr<QMenu> again(controller.buildMenu(nullptr));
    EXPECT_EQ(again->actions()[1]->text(), "Resume Capture");
    settings.setShowFloatingPill(true);
    again->actions()[3]->trigger();
    EXPECT_FALSE(settings.showFloatingPill());
    EXPECT_EQ(defaults.boolean(app::AppSettings::showFloatingPillKey), false);
}

}  // namespace
