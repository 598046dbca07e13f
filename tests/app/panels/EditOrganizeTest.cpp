// The Edit Clip panel and the Organize Capture panel with its reusable form: saving, cancelling,
// replacing a panel, the keys, placement, focus, and the pinboard rules.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/kit/FloatingPanel.h"
#include "app/panels/EditPanel.h"
#include "app/panels/OrganizeView.h"
#include "app/panels/TagPanel.h"
#include "tests/app/panels/PanelsFixture.h"

namespace {

[[maybe_unused]] auto* const kEnv =
    testing::AddGlobalTestEnvironment(new panelstest::QtAppEnvironment);

// Types `text` into the window one key at a time, as the user would.
void typeInto(QWindow* window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

using app::EditPanelController;
using app::OrganizeView;
using app::TagPanelController;

struct EditPanelTest : panelstest::PanelsFixture {
    EditPanelController controller{store, settings};
    int done = 0;
    std::function<void()> counter() {
        return [this] { ++done; };
    }
};

TEST_F(EditPanelTest, SaveWritesAChangedTextOnlyAndAlwaysCompletes) {
    struct Case {
        const char* name;
        std::string original;
        std::string typed;  // replaces the editor's text; none keeps it
        bool writes;
    };
    const Case cases[] = {
        {"unchanged", "hello", "hello", false},
        {"changed", "hi", "hi world", true},
        {"emptied", "hey", "", true},
        // "é" precomposed against "e" + combining acute: the same characters.
        {"canonicallyEqual", "caf\u00e9", "cafe\u0301", false},
    };
    for (const auto& c : cases) {
        const core::ClipItem item = addText(c.original);
        done = 0;
        controller.show(item, counter());
        ASSERT_NE(controller.view(), nullptr) << c.name;
        controller.view()->editor()->setPlainText(QString::fromStdString(c.typed));
        controller.view()->save();
        EXPECT_EQ(done, 1) << c.name;
        EXPECT_EQ(controller.panel(), nullptr) << c.name;
        const auto stored = store.clip(item.id);
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(stored->text, c.writes ? c.typed : c.original) << c.name;
    }
}

TEST_F(EditPanelTest, ChangedAndChangedBackWritesNothing) {
    const core::ClipItem item = addText("draft");
    const double modified = store.clip(item.id)->modifiedAt;
    clock.advance(5);
    controller.show(item, counter());
    QPlainTextEdit* editor = controller.view()->editor();
    editor->setPlainText("draft 2");
    editor->setPlainText("draft");
    controller.view()->save();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(store.clip(item.id)->modifiedAt, modified);
}

TEST_F(EditPanelTest, KeysOnThePanelWindow) {
    const core::ClipItem item = addText("one");
    // Return types a line break; Ctrl+Return saves.
    controller.show(item, counter());
    QWindow* window = controller.panel()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(controller.view()->editor()->toPlainText(), "one\n");
    QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(store.clip(item.id)->text, "one\n");

    // Escape cancels.
    controller.show(*store.clip(item.id), counter());
    window = controller.panel()->windowHandle();
    typeInto(window, "abc");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_EQ(store.clip(item.id)->text, "one\n");
}

TEST_F(EditPanelTest, ASecondShowReplacesTheFirstWithoutItsCompletion) {
    const core::ClipItem a = addText("a");
    const core::ClipItem b = addText("b");
    int firstDone = 0;
    controller.show(a, [&] { ++firstDone; });
    QPointer<kit::FloatingPanel> first = controller.panel();
    controller.show(b, counter());
    spin();
    EXPECT_TRUE(first.isNull() || first->isDismissed());
    EXPECT_NE(controller.panel(), first.data());
    controller.view()->cancel();
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(done, 1);
}

TEST_F(EditPanelTest, CountIsInUserPerceivedCharacters) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"hello world!", "12 characters"},
        {"", "0 characters"},
        {"\U0001F44D\U0001F3FD", "1 characters"},                           // thumbs up, skin tone
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467 ok", "4 characters"},  // family emoji
        {"\u0645\u0631\u062D\u0628\u0627", "5 characters"},
    };
    const core::ClipItem item = addText("x");
    controller.show(item, counter());
    for (const auto& c : cases) {
        controller.view()->editor()->setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(controller.view()->countLabel()->text(), c.shown) << c.text;
    }
}

TEST_F(EditPanelTest, PanelSitsCentredWithItsBottomAtMidHeight) {
    const QRect visible(0, 30, 1280, 690);
    EXPECT_EQ(EditPanelController::origin(QSize(428, 264), visible), QPoint(426, 375 - 264));
    controller.show(addText("x"), counter());
    const QRect frame = controller.panel()->contentGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(frame.bottom() + 1, screen.y() + screen.height() / 2);
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_GE(frame.width(), 428);  // the 400 pt editor and 14 pt padding
    EXPECT_EQ(controller.panel()->kind(), kit::PanelKind::Key);
}

// --- Organize --------------------------------------------------------------------------------

struct OrganizeTest : panelstest::PanelsFixture {
    TagPanelController controller{store, scheduler, settings};
    int done = 0;
    std::function<void()> counter() {
        return [this] { ++done; };
    }
    std::optional<int64_t> folderOf(int64_t id) { return store.clip(id)->folderId; }
};

TEST_F(OrganizeTest, TagsAreSplitAtCommasAndAlwaysWritten) {
    const core::ClipItem item = addText("receipt");
    store.setTags(item.id, {"old"});
    struct Case {
        const char* typed;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {" Receipts ,,Work, work", {"receipts", "work", "work"}},
        {"", {}},
        {"  ,  ", {}},
        {"\u00c9t\u00e9, \u65e5\u672c", {"\u00e9t\u00e9", "\u65e5\u672c"}},
    };
    for (const auto& c : cases) {
        OrganizeView::saveOrganize(store, *store.clip(item.id), c.typed, "", "");
        EXPECT_EQ(store.clip(item.id)->tags, c.stored) << c.typed;
    }
}

TEST_F(OrganizeTest, PinboardPathsFileFindOrUnfile) {
    core::ClipItem item = addText("invoice");
    // A new path makes every level and files the clip in the deepest.
    OrganizeView::saveOrganize(store, item, "", "Work/Clients", "");
    const auto clients = folderOf(item.id);
    ASSERT_TRUE(clients);
    EXPECT_EQ(store.folders().size(), 2u);
    // The same path in other letter case and with blanks finds the same pinboards.
    core::ClipItem other = addText("memo");
    OrganizeView::saveOrganize(store, other, "", "  work /  clients ", "");
    EXPECT_EQ(folderOf(other.id), clients);
    EXPECT_EQ(store.folders().size(), 2u);
    // An emptied field takes a filed clip out; an unfiled one stays unfiled.
    item = *store.clip(item.id);
    OrganizeView::saveOrganize(store, item, "", " \t", "Work/Clients");
    EXPECT_FALSE(folderOf(item.id));
    core::ClipItem loose = addText("loose");
    OrganizeView::saveOrganize(store, loose, "", "", "");
    EXPECT_FALSE(folderOf(loose.id));
}

TEST_F(OrganizeTest, APathWithoutANameLeavesThePinboardAsItIs) {
    core::ClipItem item = addText("x");
    OrganizeView::saveOrganize(store, item, "", "Home", "");
    item = *store.clip(item.id);
    const auto home = item.folderId;
    for (const char* typed : {"/", " / ", "//", "/ \t/"}) {
        OrganizeView::saveOrganize(store, item, "", typed, "Home");
        EXPECT_EQ(folderOf(item.id), home) << typed;
    }
    EXPECT_EQ(store.folders().size(), 1u);
}

TEST_F(OrganizeTest, AnUnchangedPathKeepsThePinboardWithoutALookup) {
    // Two sibling pinboards of one name: a lookup of "Work" finds the first, not the clip's.
    const core::ClipFolder first = store.folder("Work");
    // Make a second "Work" by renaming another top-level pinboard.
    const core::ClipFolder other = store.folder("Other");
    store.renameFolder(other.id, "Work");
    core::ClipItem item = addText("filed in the second");
    store.setFolder(item.id, other.id);
    item = *store.clip(item.id);

    OrganizeView view(store, scheduler, item, "Skip", OrganizeView::Field::tags, counter());
    EXPECT_EQ(view.shownPinboard(), "Work");
    view.save();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(folderOf(item.id), other.id);
    EXPECT_NE(folderOf(item.id), first.id);
    EXPECT_EQ(store.folders().size(), 2u);
}

TEST_F(OrganizeTest, TheFormStartsFromTheClipAndFocusesItsFieldLater) {
    core::ClipItem item = addText("Quarterly report\nsecond line");
    store.setTags(item.id, {"work", "q3"});
    OrganizeView::saveOrganize(store, *store.clip(item.id), "work, q3", "Work/Reports", "");
    item = *store.clip(item.id);

    for (auto field : {OrganizeView::Field::tags, OrganizeView::Field::pinboard}) {
        controller.show(item, field, counter());
        OrganizeView* view = controller.view();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->tagsField()->text(), "work, q3");
        EXPECT_EQ(view->pinboardField()->text(), "Work/Reports");
        EXPECT_EQ(view->dismissButton()->text(), "Skip");
        QLineEdit* expected =
            field == OrganizeView::Field::tags ? view->tagsField() : view->pinboardField();
        QWidget* panel = controller.panel();
        scheduler.advance(0.04);
        EXPECT_NE(panel->focusWidget(), expected);
        scheduler.advance(0.02);
        EXPECT_EQ(panel->focusWidget(), expected);
    }
}

TEST_F(OrganizeTest, ReturnSavesEscapeSkipsAndAReplacedPanelNeverReports) {
    const core::ClipItem item = addText("clip");
    int firstDone = 0;
    controller.show(item, OrganizeView::Field::tags, [&] { ++firstDone; });
    controller.show(item, OrganizeView::Field::tags, counter());
    scheduler.advance(0.1);
    QWindow* window = controller.panel()->windowHandle();
    ASSERT_NE(window, nullptr);
    typeInto(window, "Alpha, Beta");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(controller.panel(), nullptr);
    EXPECT_EQ(store.clip(item.id)->tags, (std::vector<std::string>{"alpha", "beta"}));

    controller.show(*store.clip(item.id), OrganizeView::Field::pinboard, counter());
    scheduler.advance(0.1);
    window = controller.panel()->windowHandle();
    typeInto(window, "Somewhere");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(folderOf(item.id));
    EXPECT_TRUE(store.folders().empty());
}

TEST_F(OrganizeTest, PanelSitsCentredWithItsLowerEdgeAt62Percent) {
    EXPECT_EQ(TagPanelController::origin(QSize(340, 200), QRect(0, 0, 1000, 1000)),
              QPoint(330, 380 - 200));
    controller.show(addText("x"), OrganizeView::Field::tags, counter());
    const QRect frame = controller.panel()->contentGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(frame.width(), 340);
    EXPECT_NEAR(frame.bottom() + 1, screen.y() + screen.height() * 0.38, 1);
}

TEST_F(OrganizeTest, TheFormEmbedsWithItsOwnDismissLabel) {
    const core::ClipItem item = addText("embedded");
    QWidget host;
    auto* view = new OrganizeView(store, scheduler, item, "Cancel", OrganizeView::Field::pinboard,
                                  counter(), &host);
    host.show();
    scheduler.advance(0.1);
    EXPECT_EQ(view->dismissButton()->text(), "Cancel");
    EXPECT_EQ(host.focusWidget(), view->pinboardField());
    QTest::keyClick(view->pinboardField(), Qt::Key_Escape);
    EXPECT_EQ(done, 1);
}

}  // namespace
