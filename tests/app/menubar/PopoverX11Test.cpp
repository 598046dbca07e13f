// The popover as the application shows it: MainView inside a Qt::Popup on a private Xvfb display
// with a window manager. What must leave the popup open (context menus, the HUD, the sheets,
// Escape inside the folder and organize sheets) and what closes it (Escape elsewhere, the
// import's file dialog, whose completion still reports and reloads).
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/exchange/QtFilePicker.h"
#include "app/feedback/HudWindow.h"
#include "app/kit/FloatingPanel.h"
#include "app/menubar/FolderSheetMode.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/SheetOverlay.h"
#include "app/menubar/SnippetSheet.h"
#include "app/menubar/SnippetsTab.h"
#include "core/ClipStore.h"
#include "tests/app/menubar/MenubarFixture.h"
#include "tests/support/QtEnvironment.h"

namespace app::menubar {
namespace {

auto* const kX11 = testsupport::addQtX11Environment<QApplication>({.windowManager = true});

struct PopoverX11Test : ::testing::Test {
    std::unique_ptr<testing::MenubarEnvironment> m;
    std::unique_ptr<QWidget> popup;
    std::unique_ptr<MainView> owned;
    MainView* view = nullptr;

    void SetUp() override {
        if (!kX11->display->ok()) GTEST_SKIP() << kX11->display->error();
        m = std::make_unique<testing::MenubarEnvironment>();
        m->text("first clip");
        m->text("second clip");
        popup = std::make_unique<QWidget>(nullptr, Qt::Popup);
        auto* layout = new QVBoxLayout(popup.get());
        layout->setContentsMargins(0, 0, 0, 0);
        owned = m->makeView();
        view = owned.release();
        layout->addWidget(view);
        popup->move(800, 30);
        open();
    }
    core::ClipStore& store() { return m->env.store; }
    void TearDown() override {
        popup.reset();
        m.reset();
    }
    void open() {
        m->watcher->reload(view->searchText().toStdString());
        popup->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get(), 5000));
        QTRY_COMPARE(QApplication::activePopupWidget(), popup.get());
    }
    QMenu* openRowMenu() {
        PaintedList* list = view->historyTab()->list();
        const QPoint at = list->rowRect(0).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &event);
        QMenu* menu = nullptr;
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))); }();
        return menu;
    }
};

TEST_F(PopoverX11Test, ContextMenuActionsLeaveThePopoverOpen) {
    QMenu* menu = openRowMenu();
    ASSERT_NE(menu, nullptr);
    QTRY_VERIFY(menu->isVisible());
    EXPECT_TRUE(popup->isVisible());
    QAction* pin = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Pin") pin = action;
    ASSERT_NE(pin, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pin).center());
    QTRY_VERIFY(!menu->isVisible());
    QTRY_VERIFY(store().fetchHistory(1)[0].pinned);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), popup.get());
    // Escape closes only the menu.
    QMenu* second = openRowMenu();
    ASSERT_NE(second, nullptr);
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), popup.get());
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(PopoverX11Test, TheHudLeavesThePopoverOpen) {
    HudWindowPresenter presenter;
    HUD::install(&m->env.scheduler, &presenter);
    HUD::show("Pinboard deleted — clips kept", "folder.badge.minus");
    m->env.scheduler.runPending();
    ASSERT_NE(presenter.window(), nullptr);
    QTRY_VERIFY(presenter.window()->isVisible());
    QTest::qWait(100);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), popup.get());
    presenter.dismiss();
    HUD::install(nullptr, nullptr);
}

TEST_F(PopoverX11Test, SheetsWorkInsideThePopupAndEscapeFollowsTheSheet) {
    view->openSnippetSheet(store().fetchHistory(1)[0]);
    auto* sheet = qobject_cast<SnippetSheet*>(view->sheetForm());
    ASSERT_NE(sheet, nullptr);
    QTRY_VERIFY(sheet->nameField()->hasFocus());
    for (char c : std::string("Greeting")) QTest::keyClick(popup->windowHandle(), c);
    EXPECT_EQ(sheet->nameField()->text(), "Greeting");
    QTest::keyClick(popup->windowHandle(), Qt::Key_Return);
    QTRY_COMPARE(view->sheet(), nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(store().fetchSnippets().size(), 1u);

    view->setTab(2);
    QCoreApplication::processEvents();
    view->openFolderSheet(FolderSheetMode::create(), [] {});
    QTRY_VERIFY(view->sheetForm()->findChild<QLineEdit*>("folderLineEdit")->hasFocus());
    QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);  // the sheet's Cancel
    QTRY_COMPARE(view->sheet(), nullptr);
    EXPECT_TRUE(popup->isVisible());

    QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);  // no sheet: closes the popover
    QTRY_VERIFY(!popup->isVisible());
    open();
    EXPECT_EQ(view->tab(), 2);  // reopened on the last tab
}

TEST_F(PopoverX11Test, ImportFileDialogClosesThePopoverAndItsCompletionStillReports) {
    QtFilePicker picker;
    SnippetImport importer(m->env.store, picker);
    // A view over the real file panel.
    auto* layout = static_cast<QVBoxLayout*>(popup->layout());
    layout->removeWidget(view);
    delete view;
    MainView* real = new MainView(
        *m->watcher, *m->monitor, m->env.settings, 1, [](const core::ClipItem&) {}, m->env.store,
        m->keySender, importer, m->env.scheduler, [] { return new QWidget; }, [] {});
    layout->addWidget(real);
    view = real;
    auto* tab = qobject_cast<SnippetsTab*>(view->tabContent());
    ASSERT_NE(tab, nullptr);
    view->historyTab();
    m->watcher->reload("kept");
    tab->importButton()->click();
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if ((dialog = qobject_cast<QFileDialog*>(w)) && w->isVisible()) return true;
        return false;
    }());
    QTRY_VERIFY(!popup->isVisible());  // any dialog closes the popup
    dialog->reject();
    QTRY_COMPARE(m->hudLines(), std::vector<std::string>{"No snippets found [questionmark]"});
    testing::settle();
    EXPECT_EQ(m->watcher->lastSearch(), "");  // reloaded with the History field's text
}

}  // namespace
}  // namespace app::menubar
