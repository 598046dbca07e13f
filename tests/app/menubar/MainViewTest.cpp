// The popover: tab picker, status bar, the History tab with its rows, the sheets shown as
// overlays, and the reloads that keep the list matching the search field.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/menubar/ClipRow.h"
#include "app/menubar/EmptyState.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/SheetOverlay.h"
#include "app/menubar/SnippetSheet.h"
#include "app/menubar/StatusBar.h"
#include "app/panels/OrganizeView.h"
#include "core/ClipStore.h"
#include "tests/app/menubar/MenubarFixture.h"
#include "tests/support/QtEnvironment.h"

namespace app::menubar {
namespace {

// The one QApplication of the whole test program (TabsTest.cpp and SheetsTest.cpp share it).
[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment();

using testing::settle;

struct MainViewTest : ::testing::Test {
    testing::MenubarEnvironment m;
    core::ClipStore& store = m.env.store;

    std::vector<std::string> listedTexts(MainView& view) {
        std::vector<std::string> texts;
        for (const ClipRow& row : view.historyTab()->rows()) texts.push_back(row.item().text);
        return texts;
    }
    void type(MainView& view, const QString& text) {
        view.historyTab()->searchField()->setText(text);
    }
};

TEST_F(MainViewTest, IsFixedSizeAndShowsTheFirstTab) {
    auto view = m.makeView();
    EXPECT_EQ(view->size(), QSize(380, 480));
    EXPECT_NE(view->historyTab(), nullptr);
    EXPECT_TRUE(view->tabButton(0)->isChecked());
    const QStringList titles = {"History", "Snippets", "Pinboards", "Settings"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(view->tabButton(i)->text(), titles[i]);
}

TEST_F(MainViewTest, ATabOutsideTheFourShowsTheSettingsFormWithNoSegmentChosen) {
    auto view = m.makeView(7);
    EXPECT_EQ(view->tabContent()->objectName(), "settingsPlaceholder");
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(view->tabButton(i)->isChecked()) << i;
    view->tabButton(1)->click();
    settle();
    EXPECT_EQ(view->tab(), 1);
    EXPECT_EQ(view->tabContent()->objectName(), "snippetsTab");
    EXPECT_TRUE(view->tabButton(1)->isChecked());
    view->tabButton(3)->click();
    settle();
    EXPECT_EQ(view->tabContent()->objectName(), "settingsPlaceholder");
    EXPECT_EQ(m.settingsBuilt, 2);
}

TEST_F(MainViewTest, StateSurvivesClosingAndATabIsRebuiltOnlyWhenTheTabChanges) {
    m.text("alpha");
    m.text("beta");
    auto view = m.makeView();
    view->show();
    type(*view, "alp");
    QWidget* history = view->tabContent();
    m.text("alphabet");  // a capture publishes the list: redrawn in place
    m.watcher->reload(m.watcher->lastSearch());
    EXPECT_EQ(view->tabContent(), history);
    view->hide();  // the popover closes
    view->show();
    EXPECT_EQ(view->searchText(), "alp");
    EXPECT_EQ(view->historyTab()->searchField()->text(), "alp");
    view->setTab(2);
    settle();
    view->setTab(0);
    settle();
    EXPECT_EQ(view->historyTab()->searchField()->text(), "alp");
    EXPECT_EQ(listedTexts(*view), (std::vector<std::string>{"alphabet", "alpha"}));
}

// --- status bar ---------------------------------------------------------------------------------

TEST_F(MainViewTest, StatusBarSegmentsAndTooltips) {
    struct Case {
        const char* name;
        bool paused, trusted, secure;
        std::optional<std::string> holder;
        std::vector<QString> texts;
        std::vector<QString> tips;
    };
    const std::vector<Case> cases = {
        {"capturing, trusted",
         false,
         true,
         false,
         std::nullopt,
         {"0 today", "Capturing", "Auto-paste"},
         {"", "Capturing the clipboard — click to pause",
          "Auto-paste available — Enter pastes directly"}},
        {"paused, untrusted",
         true,
         false,
         false,
         std::nullopt,
         {"0 today", "Paused", "Auto-paste"},
         {"", "Capture is paused — click to resume",
          "Auto-paste needs an X11 session with the XTest extension"}},
        {"secure input held by a named app",
         false,
         true,
         true,
         "KeePassXC",
         {"0 today", "Capturing", "Auto-paste", "Secure Input: KeePassXC"},
         {}},
        {"secure input without a name",
         false,
         true,
         true,
         std::nullopt,
         {"0 today", "Capturing", "Auto-paste", "Secure Input: unknown app"},
         {}},
    };
    for (const Case& c : cases) {
        m.env.settings.setCapturePaused(c.paused);
        m.keySender.setTrusted(c.trusted);
        m.probe.set({c.secure, c.holder});
        m.monitor->check();
        auto view = m.makeView();
        const auto& segments = view->statusBar()->segments();
        std::vector<QString> texts, tips;
        for (const auto& s : segments) {
            texts.push_back(s.text);
            tips.push_back(s.toolTip);
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        if (!c.tips.empty()) {
            tips.resize(c.tips.size());
            EXPECT_EQ(tips, c.tips) << c.name;
        }
        EXPECT_EQ(segments[2].symbol, c.trusted ? "checkmark.circle.fill" : "xmark.circle.fill")
            << c.name;
        if (c.secure) {
            EXPECT_EQ(segments[3].toolTip,
                      "Another app holds Secure Input — auto-paste may not "
                      "work until it releases it");
        }
    }
}

TEST_F(MainViewTest, StatusBarClicksPauseAndAskForTrustOnlyWhenUntrusted) {
    auto view = m.makeView();
    StatusBar* bar = view->statusBar();
    bar->activate(1);
    EXPECT_TRUE(m.env.settings.capturePaused());
    EXPECT_EQ(bar->segments()[1].text, "Paused");  // redrawn through the settings' signal
    bar->activate(1);
    EXPECT_FALSE(m.env.settings.capturePaused());

    bar->activate(2);
    EXPECT_EQ(m.keySender.trustRequests(), 0);  // trusted: nothing
    m.keySender.setTrusted(false);
    EXPECT_EQ(bar->segments()[2].text, "Auto-paste");
    EXPECT_EQ(bar->segments()[2].symbol, "checkmark.circle.fill");  // not watched
    m.text("x");
    m.watcher->reload("");  // any published change refreshes
    EXPECT_EQ(bar->segments()[2].symbol, "xmark.circle.fill");
    bar->activate(2);
    EXPECT_EQ(m.keySender.trustRequests(), 1);
    // The first segment is no button.
    bar->activate(0);
    EXPECT_FALSE(m.env.settings.capturePaused());
}

// --- History tab --------------------------------------------------------------------------------

TEST_F(MainViewTest, EmptyStatesOfTheHistoryTab) {
    auto view = m.makeView();
    HistoryTab* tab = view->historyTab();
    EXPECT_TRUE(tab->showsEmptyState());
    EXPECT_EQ(tab->emptyState()->texts(), QStringList{"Copy something to get started"});
    EXPECT_EQ(tab->emptyState()->symbol(), "doc.on.clipboard");

    store.createSnippet({"Address", "1 Main Street", ":addr"});
    m.watcher->reload("");
    EXPECT_TRUE(tab->showsEmptyState());  // snippets only
    EXPECT_EQ(tab->emptyState()->texts(), QStringList{"Copy something to get started"});

    type(*view, "Main");  // matches only the snippet
    EXPECT_TRUE(tab->showsEmptyState());
    EXPECT_EQ(tab->emptyState()->texts(), QStringList{"No matches"});
    type(*view, " ");  // raw test: a blank is a search
    EXPECT_EQ(tab->emptyState()->texts(), QStringList{"No matches"});
    m.text("hello");
    type(*view, "");  // clearing reloads the whole list at once
    EXPECT_FALSE(tab->showsEmptyState());
    EXPECT_EQ(listedTexts(*view), std::vector<std::string>{"hello"});
}

TEST_F(MainViewTest, EveryEditOfTheFieldReloadsWithItsText) {
    m.text("apple");
    m.text("banana");
    auto view = m.makeView();
    int reloads = 0;
    QObject::connect(m.watcher.get(), &ClipboardWatcher::itemsChanged, [&] { ++reloads; });
    QTest::keyClicks(view->historyTab()->searchField(), "ban");
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(m.watcher->lastSearch(), "ban");
    EXPECT_EQ(listedTexts(*view), std::vector<std::string>{"banana"});
}

TEST_F(MainViewTest, ClearUnpinnedKeepsExactlyThePinnedClips) {
    const int64_t a = m.text("pinned a");
    const int64_t b = m.text("pinned b");
    store.setPinned(a, true);
    store.setPinned(b, true);
    auto view = m.makeView();
    const auto before = listedTexts(*view);
    view->historyTab()->clearUnpinnedButton()->click();
    settle();
    EXPECT_EQ(listedTexts(*view), before);

    m.text("loose 1");
    m.text("loose 2");
    store.createSnippet({"Kept", "snippet text"});
    m.watcher->reload("");
    view->historyTab()->clearUnpinnedButton()->click();
    settle();
    EXPECT_EQ(listedTexts(*view), before);
    EXPECT_EQ(store.fetchSnippets().size(), 1u);
    EXPECT_TRUE(m.hudLines().empty());
}

TEST_F(MainViewTest, QuitCallsTheQuitCallback) {
    auto view = m.makeView();
    view->historyTab()->quitButton()->click();
    EXPECT_EQ(m.quits, 1);
}

TEST_F(MainViewTest, PinButtonTogglesWithoutPastingAndTheRestOfTheRowPastes) {
    m.text("older");
    const int64_t newer = m.text("newer");
    auto view = m.makeView();
    view->resize(380, 480);
    view->show();
    HistoryTab* tab = view->historyTab();
    const int width = tab->list()->viewport()->width();
    // Pin the second row: it moves to the top of the unfiltered list.
    const QPointF pin = tab->rows()[1].pinButtonRect(width).center();
    tab->click(1, pin.toPoint());
    settle();
    EXPECT_TRUE(m.pasted.empty());
    EXPECT_EQ(listedTexts(*view), (std::vector<std::string>{"older", "newer"}));
    EXPECT_TRUE(tab->rows()[0].item().pinned);
    EXPECT_EQ(tab->rows()[0].pinSymbol(), "pin.fill");

    tab->click(1, QPoint(30, 10));
    ASSERT_EQ(m.pasted.size(), 1u);
    EXPECT_EQ(m.pasted[0].id, newer);

    // Through real mouse events on the list's viewport.
    const QRect rect = tab->list()->rowRect(0);
    QTest::mouseClick(
        tab->list()->viewport(), Qt::LeftButton, {},
        rect.topLeft() + tab->rows()[0].pinButtonRect(rect.width()).center().toPoint());
    settle();
    EXPECT_FALSE(store.fetchHistory(10)[0].pinned);
    QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(40, 8));
    EXPECT_EQ(m.pasted.size(), 2u);
}

TEST_F(MainViewTest, RowMenuItemsAndTheirActions) {
    const int64_t id = m.text("menu me");
    m.text("other");
    auto view = m.makeView();
    type(*view, "me");
    HistoryTab* tab = view->historyTab();
    ASSERT_EQ(tab->rows().size(), 1u);
    Menu menu = tab->menuFor(0);
    EXPECT_EQ(describe(menu),
              (QStringList{"Paste", "Pin", "Save as Snippet…", "Tags & Pinboard…", "-", "Delete"}));
    EXPECT_TRUE(find(menu, {"Delete"})->destructive);
    trigger(menu, {"Pin"});
    settle();
    EXPECT_EQ(describe(tab->menuFor(0))[1], "Unpin");
    EXPECT_EQ(m.watcher->lastSearch(), "me");  // the reload keeps the field's text

    trigger(tab->menuFor(0), {"Paste"});
    ASSERT_EQ(m.pasted.size(), 1u);
    EXPECT_EQ(m.pasted[0].id, id);

    trigger(tab->menuFor(0), {"Delete"});
    settle();
    EXPECT_TRUE(tab->showsEmptyState());
    EXPECT_EQ(m.watcher->lastSearch(), "me");
    EXPECT_EQ(view->historyTab()->searchField()->text(), "me");
}

TEST_F(MainViewTest, SaveAsSnippetIsOfferedForImagesToo) {
    auto item = store.insert("", core::ClipKind::image,
                             {.imagePath = (m.env.folder.path() / "missing.png").string()});
    ASSERT_TRUE(item);
    auto view = m.makeView();
    trigger(view->historyTab()->menuFor(0), {"Save as Snippet…"});
    settle();
    ASSERT_TRUE(view->snippetDraft());
    EXPECT_EQ(view->snippetDraft()->id, item->id);
    EXPECT_NE(qobject_cast<SnippetSheet*>(view->sheetForm()), nullptr);
}

// --- sheets as overlays -------------------------------------------------------------------------

TEST_F(MainViewTest, OrganizeSheetIsAnOverlayWithCancelAndEscape) {
    const int64_t id = m.text("organize me");
    auto view = m.makeView();
    view->show();
    type(*view, "organize");
    trigger(view->historyTab()->menuFor(0), {"Tags & Pinboard…"});
    settle();
    auto* form = dynamic_cast<OrganizeView*>(view->sheetForm());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(view->organizeDraft()->id, id);
    EXPECT_EQ(form->dismissButton()->text(), "Cancel");
    EXPECT_EQ(view->sheet()->parentWidget(), view.get());
    EXPECT_FALSE(view->sheet()->isWindow());
    form->tagsField()->setText("a, b");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form->tagsField(), &escape);
    EXPECT_TRUE(escape.isAccepted());  // taken as Cancel, so the popover stays open
    settle();
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_FALSE(view->organizeDraft());
    EXPECT_TRUE(store.fetchHistory(10)[0].tags.empty());  // Cancel writes nothing
    EXPECT_EQ(m.watcher->lastSearch(), "organize");       // and still reloads, filtered
}

TEST_F(MainViewTest, SnippetSheetLeavesEscapeToThePopoverAndReturnSaves) {
    const int64_t id = m.text("to keep");
    auto view = m.makeView();
    view->show();
    type(*view, "keep");
    view->openSnippetSheet(store.fetchHistory(1)[0]);
    auto* sheet = qobject_cast<SnippetSheet*>(view->sheetForm());
    ASSERT_NE(sheet, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet->nameField(), &escape);
    EXPECT_FALSE(escape.isAccepted());
    EXPECT_NE(view->sheet(), nullptr);
    QTest::keyClicks(sheet->nameField(), "Kept");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(view->sheet(), nullptr);
    EXPECT_FALSE(view->snippetDraft());
    const auto snippets = store.fetchSnippets();
    ASSERT_EQ(snippets.size(), 1u);
    EXPECT_EQ(snippets[0].id, id);
    // Closing the sheet reloads with the text the field still holds.
    EXPECT_EQ(m.watcher->lastSearch(), "keep");
    EXPECT_TRUE(view->historyTab()->showsEmptyState());
}

TEST_F(MainViewTest, OpeningFocusesTheSearchFieldOrTheOpenSheet) {
    m.text("draft");
    auto view = m.makeView();
    view->show();
    view->focusSearch();
    EXPECT_EQ(view->focusWidget(), view->historyTab()->searchField());
    view->openSnippetSheet(store.fetchHistory(1)[0]);
    view->historyTab()->searchField()->setFocus();
    view->focusSearch();
    EXPECT_EQ(view->focusWidget(), qobject_cast<SnippetSheet*>(view->sheetForm())->nameField());
}

TEST_F(MainViewTest, TheSheetOutlivesClosingThePopover) {
    m.text("draft");
    auto view = m.makeView();
    view->show();
    view->openSnippetSheet(store.fetchHistory(1)[0]);
    view->hide();
    view->show();
    EXPECT_NE(view->sheet(), nullptr);
    EXPECT_TRUE(view->sheet()->isVisible());
    EXPECT_TRUE(view->snippetDraft());
}

}  // namespace
}  // namespace app::menubar
