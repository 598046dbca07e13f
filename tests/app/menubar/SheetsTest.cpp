// The snippet sheet, the folder sheet and the organize form: what Save writes in each case, and
// the mends (an untouched pinboard field never refiles; a path without a level never files
// under id 0; New Subfolder lands under the parent's id; an unchanged move moves nothing).
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/menubar/FolderSheet.h"
#include "app/menubar/SnippetSheet.h"
#include "app/menubar/ThemedText.h"
#include "app/panels/OrganizeView.h"
#include "core/ClipStore.h"
#include "tests/app/menubar/MenubarFixture.h"

namespace app::menubar {
namespace {

// The one QApplication of this program is set up in MainViewTest.cpp.

struct SheetsTest : ::testing::Test {
    testing::MenubarEnvironment m;
    core::ClipStore& store = m.env.store;
    int done = 0;
    std::function<void()> onDone() {
        return [this] { ++done; };
    }
    core::ClipItem clip(int64_t id) {
        for (const auto& item : store.allClips())
            if (item.id == id) return item;
        ADD_FAILURE() << "no clip " << id;
        return {};
    }
    std::optional<std::string> pathOf(std::optional<int64_t> folderId) {
        if (!folderId) return std::nullopt;
        for (const auto& f : store.folders())
            if (f.id == *folderId) return store.path(f);
        return "<not live>";
    }
};

// --- snippet sheet ------------------------------------------------------------------------------

TEST_F(SheetsTest, SnippetSheetFromAHistoryClip) {
    const int64_t id = m.text("line one\nline two");
    SnippetSheet sheet(store, clip(id), onDone());
    EXPECT_EQ(sheet.titleText()->text(), "Save as Snippet");
    EXPECT_TRUE(sheet.nameField()->text().isEmpty());
    EXPECT_TRUE(sheet.keywordField()->text().isEmpty());
    EXPECT_TRUE(sheet.folderField()->text().isEmpty());
    EXPECT_EQ(sheet.textEditor()->toPlainText(), "line one\nline two");
    EXPECT_FALSE(sheet.defaultButton()->isEnabled());
    sheet.nameField()->setText("  ");  // blanks are a name
    EXPECT_TRUE(sheet.defaultButton()->isEnabled());
    sheet.folderField()->setText("Projects/Q4");  // two new levels
    sheet.save();
    EXPECT_EQ(done, 1);
    const auto saved = clip(id);
    EXPECT_EQ(saved.name, "  ");
    EXPECT_EQ(saved.keyword, std::nullopt);
    EXPECT_EQ(pathOf(saved.folderId), "Projects/Q4");
    EXPECT_EQ(saved.text, "line one\nline two");
}

TEST_F(SheetsTest, SnippetSheetSaveCases) {
    struct Case {
        const char* name;
        QString keyword, folder, text;  // typed; a null QString leaves the field as filled
        std::optional<std::string> wantKeyword, wantPath, wantText;
    };
    const std::vector<Case> cases = {
        {"unchanged", {}, {}, {}, ":sig", "Work/Clients", "Best\u00a0regards"},
        {"keyword emptied", "", {}, {}, std::nullopt, "Work/Clients", "Best\u00a0regards"},
        {"pinboard emptied", {}, "", {}, ":sig", std::nullopt, "Best\u00a0regards"},
        {"path without a level", {}, " / ", {}, ":sig", std::nullopt, "Best\u00a0regards"},
        {"new text", ":s2", "Home", "Cheers", ":s2", "Home", "Cheers"},
    };
    for (const Case& c : cases) {
        const auto clients = store.folder("Work/Clients");
        const int64_t id = store.createSnippet({"Sig", "Best\u00a0regards", ":sig", clients.id});
        SnippetSheet sheet(store, clip(id), onDone());
        EXPECT_EQ(sheet.titleText()->text(), "Edit Snippet") << c.name;
        EXPECT_EQ(sheet.folderField()->text(), "Work/Clients") << c.name;
        if (!c.keyword.isNull()) sheet.keywordField()->setText(c.keyword);
        if (!c.folder.isNull()) sheet.folderField()->setText(c.folder);
        if (!c.text.isNull()) sheet.textEditor()->setPlainText(c.text);
        sheet.save();
        const auto saved = clip(id);
        EXPECT_EQ(saved.keyword, c.wantKeyword) << c.name;
        EXPECT_EQ(pathOf(saved.folderId), c.wantPath) << c.name;
        // The editor gives a no-break space back as a space: an untouched text is not written.
        EXPECT_EQ(saved.text, c.wantText) << c.name;
        store.deleteClip(id);
    }
}

// The editor hands a no-break space back as a plain space, so an untouched text was written
// back changed.
TEST_F(SheetsTest, UntouchedTextWithANoBreakSpaceIsNotRewritten) {
    const int64_t id = store.createSnippet({"Price", "10\u00a0\u20ac\u2028net"});
    SnippetSheet sheet(store, clip(id), onDone());
    ASSERT_NE(sheet.textEditor()->toPlainText().toStdString(), clip(id).text);  // the premise
    sheet.nameField()->setText("Price tag");
    sheet.save();
    EXPECT_EQ(clip(id).name, "Price tag");
    EXPECT_EQ(clip(id).text, "10\u00a0\u20ac\u2028net");
}

TEST_F(SheetsTest, SnippetOfADeletedPinboardOpensEmptyAndCancelWritesNothing) {
    const auto gone = store.folder("Gone");
    const int64_t id = store.createSnippet({"S", "t", std::nullopt, gone.id});
    store.setFolder(id, 4242);  // names no live pinboard
    {
        SnippetSheet sheet(store, clip(id), onDone());
        EXPECT_TRUE(sheet.folderField()->text().isEmpty());
        sheet.save();
        EXPECT_EQ(clip(id).folderId, std::nullopt);
    }
    const auto before = clip(id);
    SnippetSheet sheet(store, before, onDone());
    sheet.nameField()->setText("changed");
    sheet.cancelButton()->click();
    EXPECT_EQ(clip(id), before);
    EXPECT_EQ(done, 2);
}

// "Work/Old" renamed to hold a slash, and a sibling "work": the filled path text resolves to a
// new Old under Work (or to the sibling), so a Save that merely confirmed the sheet refiled it.
TEST_F(SheetsTest, UnchangedPinboardFieldNeverRefiles) {
    const auto old = store.folder("Work/Old");
    store.renameFolder(old.id, "Old/Stuff");
    const int64_t snippet = store.createSnippet({"S", "t", std::nullopt, old.id});
    const int64_t history = m.text("h");
    store.setFolder(history, old.id);
    {
        SnippetSheet sheet(store, clip(snippet), onDone());
        EXPECT_EQ(sheet.folderField()->text(), "Work/Old/Stuff");
        sheet.save();
        EXPECT_EQ(clip(snippet).folderId, old.id);
    }
    {
        OrganizeView form(store, m.env.scheduler, clip(history), "Cancel",
                          OrganizeView::Field::tags, onDone());
        EXPECT_EQ(form.pinboardField()->text(), "Work/Old/Stuff");
        form.save();
        EXPECT_EQ(clip(history).folderId, old.id);
    }
    EXPECT_EQ(store.folders().size(), 2u);  // nothing was created
}

// --- folder sheet -------------------------------------------------------------------------------

TEST_F(SheetsTest, FolderSheetModesTitlesAndInitialTexts) {
    const auto work = store.folder("Work");
    const auto clients = store.folder("Work/Clients");
    struct Case {
        FolderSheetMode mode;
        std::string id;
        QString title, placeholder, caption;
        std::string initial;
        bool saveDisabledWhenEmpty;
    };
    const std::vector<Case> cases = {
        {FolderSheetMode::create(), "create--1", "New Pinboard",
         "Name (or path, e.g. Clients/Acme)", "", "", true},
        {FolderSheetMode::create(clients), "create-" + std::to_string(clients.id),
         "New Subfolder in Clients", "Name (or path, e.g. Clients/Acme)", "", "", true},
        {FolderSheetMode::rename(clients), "rename-" + std::to_string(clients.id), "Rename Clients",
         "New name", "", "Clients", true},
        {FolderSheetMode::move(clients), "move-" + std::to_string(clients.id), "Move Clients",
         "New parent path (empty = top level)", "Can't move a pinboard into its own subfolder.",
         "Work", false},
        {FolderSheetMode::move(work), "move-" + std::to_string(work.id), "Move Work",
         "New parent path (empty = top level)", "Can't move a pinboard into its own subfolder.", "",
         false},
    };
    for (const Case& c : cases) {
        FolderSheet sheet(store, c.mode, onDone());
        EXPECT_EQ(c.mode.id(), c.id);
        EXPECT_EQ(sheet.titleText()->text(), c.title) << c.id;
        EXPECT_EQ(sheet.field()->placeholderText(), c.placeholder) << c.id;
        EXPECT_EQ(FolderSheet::caption(c.mode), c.caption) << c.id;
        EXPECT_EQ(sheet.field()->text().toStdString(), c.initial) << c.id;
        sheet.field()->setText(" \t ");
        EXPECT_EQ(sheet.saveDisabled(), c.saveDisabledWhenEmpty) << c.id;
        EXPECT_EQ(!sheet.defaultButton()->isEnabled(), c.saveDisabledWhenEmpty) << c.id;
    }
}

TEST_F(SheetsTest, FolderSheetSaveCases) {
    {
        FolderSheet sheet(store, FolderSheetMode::create(), onDone());
        sheet.field()->setText("  Clients/Acme  ");
        sheet.save();
        EXPECT_EQ(pathOf(store.folder("Clients/Acme").id), "Clients/Acme");
    }
    const auto before = store.folders().size();
    {
        FolderSheet sheet(store, FolderSheetMode::create(), onDone());
        sheet.field()->setText("CLIENTS");
        sheet.save();
        EXPECT_EQ(store.folders().size(), before);
    }
    const auto work = store.folder("Work");
    {
        FolderSheet sheet(store, FolderSheetMode::create(work), onDone());
        sheet.field()->setText("Clients/Acme");
        sheet.save();
        EXPECT_EQ(pathOf(store.folder("Work/Clients/Acme").id), "Work/Clients/Acme");
    }
    {
        FolderSheet sheet(store, FolderSheetMode::rename(work), onDone());
        sheet.field()->setText(" Jobs/2024 ");
        sheet.save();  // the slash stays part of the one name
        const auto renamed = store.folders();
        EXPECT_TRUE(std::any_of(renamed.begin(), renamed.end(), [](const auto& f) {
            return f.name == "Jobs/2024" && !f.parentId;
        }));
    }
    EXPECT_EQ(done, 4);
    EXPECT_TRUE(m.hudLines().empty());
}

TEST_F(SheetsTest, MovesRefusedEmptiedUnchangedAndWithoutALevel) {
    const auto work = store.folder("Work");
    auto clients = store.folder("Work/Clients");
    const int64_t clip1 = m.text("in clients");
    store.setFolder(clip1, clients.id);
    {
        FolderSheet sheet(store, FolderSheetMode::move(work), onDone());
        sheet.field()->setText("Work/Clients");
        sheet.save();
        EXPECT_EQ(m.hudLines(),
                  std::vector<std::string>{
                      "Can't move into its own subfolder [exclamationmark.triangle.fill]"});
        EXPECT_EQ(pathOf(work.id), "Work");
        EXPECT_EQ(done, 1);  // closed as after any save
    }
    {
        FolderSheet sheet(store, FolderSheetMode::move(clients), onDone());
        sheet.field()->setText("Home/Archive");
        sheet.save();
        EXPECT_EQ(pathOf(clients.id), "Home/Archive/Clients");
        EXPECT_EQ(pathOf(clip(clip1).folderId), "Home/Archive/Clients");
    }
    clients = store.folder("Home/Archive/Clients");
    {
        // A sibling "home" differing in case: resolving the unchanged text could pick either.
        FolderSheet sheet(store, FolderSheetMode::move(clients), onDone());
        EXPECT_EQ(sheet.field()->text(), "Home/Archive");
        const auto untouched = store.folders();
        sheet.save();
        EXPECT_EQ(store.folders(), untouched);  // unchanged: nothing moves
    }
    {
        FolderSheet sheet(store, FolderSheetMode::move(clients), onDone());
        sheet.field()->setText(" / ");
        sheet.save();
        EXPECT_EQ(pathOf(clients.id), "Clients");  // the top level, never id 0
    }
    {
        FolderSheet sheet(store, FolderSheetMode::move(store.folder("Clients")), onDone());
        sheet.field()->setText("Home");
        sheet.save();
        FolderSheet back(store, FolderSheetMode::move(store.folder("Home/Clients")), onDone());
        back.field()->clear();
        back.save();
        EXPECT_EQ(pathOf(clients.id), "Clients");
    }
}

// "Work/Old" renamed to "Old/Stuff" under Work: the old form typed "Work/Old/Stuff" + "/X",
// which resolved through the path text to a new Work/Old/Stuff chain.
TEST_F(SheetsTest, NewSubfolderLandsUnderTheParentsIdNotItsPathText) {
    const auto parent = store.folder("Work/Old");
    store.renameFolder(parent.id, "Old/Stuff");
    const auto work = store.folder("work");
    const auto renamed = store.folders();
    core::ClipFolder current;
    for (const auto& f : renamed)
        if (f.id == parent.id) current = f;
    FolderSheet sheet(store, FolderSheetMode::create(current), onDone());
    sheet.field()->setText("X");
    sheet.save();
    const auto x = store.folder("X", parent.id);
    EXPECT_EQ(x.parentId, parent.id);
    EXPECT_EQ(store.folders().size(), 3u);  // Work, Old/Stuff, X
    (void)work;
}

TEST_F(SheetsTest, FolderSheetKeys) {
    FolderSheet sheet(store, FolderSheetMode::create(), onDone());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet.field(), &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(store.folders().empty());

    FolderSheet second(store, FolderSheetMode::create(), onDone());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(second.field(), &enter);  // disabled: nothing
    EXPECT_EQ(done, 1);
    second.field()->setText("Made");
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(second.field(), &enter2);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(store.folders().size(), 1u);
}

// --- organize form ------------------------------------------------------------------------------

TEST_F(SheetsTest, OrganizeSaveCases) {
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        std::optional<std::string> filedIn;
        QString typedTags;
        QString typedPath;  // null: as filled
        std::vector<std::string> wantTags;
        std::optional<std::string> wantPath;
    };
    const std::vector<Case> cases = {
        {"tags normalised",
         {},
         std::nullopt,
         " Work, ,Receipts,work ",
         "",
         {"work", "receipts", "work"},
         std::nullopt},
        {"tags emptied", {"a", "b"}, std::nullopt, "", "", {}, std::nullopt},
        {"unchanged tags stored again", {"a"}, "Home", QString(), QString(), {"a"}, "Home"},
        {"pinboard emptied un-files", {}, "Home", "", "", {}, std::nullopt},
        {"new path creates levels", {}, std::nullopt, "", "Work/Clients", {}, "Work/Clients"},
        {"path in other case", {}, std::nullopt, "", " work /  CLIENTS ", {}, "Work/Clients"},
        {"no level keeps the pinboard", {}, "Home", "", "/", {}, "Home"},
    };
    store.folder("Work/Clients");
    for (const Case& c : cases) {
        const int64_t id = m.text(c.name);
        store.setTags(id, c.tags);
        if (c.filedIn) store.setFolder(id, store.folder(*c.filedIn).id);
        OrganizeView form(store, m.env.scheduler, clip(id), "Skip", OrganizeView::Field::tags,
                          onDone());
        if (!c.typedTags.isNull()) form.tagsField()->setText(c.typedTags);
        if (!c.typedPath.isNull()) form.pinboardField()->setText(c.typedPath);
        form.saveButton()->click();
        EXPECT_EQ(clip(id).tags, c.wantTags) << c.name;
        EXPECT_EQ(pathOf(clip(id).folderId), c.wantPath) << c.name;
    }
    EXPECT_EQ(done, static_cast<int>(cases.size()));
}

TEST_F(SheetsTest, OrganizeDismissWritesNothingAndFocusFollowsTheField) {
    const int64_t id = m.text("x");
    store.setTags(id, {"keep"});
    const auto before = clip(id);
    QWidget host;
    auto* form = new OrganizeView(store, m.env.scheduler, before, "Skip",
                                  OrganizeView::Field::pinboard, onDone(), &host);
    host.show();
    EXPECT_EQ(form->tagsField()->text(), "keep");
    EXPECT_EQ(form->dismissButton()->text(), "Skip");
    m.env.scheduler.advance(OrganizeView::kFocusDelay);
    QTRY_VERIFY(form->pinboardField()->hasFocus());
    form->tagsField()->setText("changed");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form->tagsField(), &escape);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(clip(id), before);
}

}  // namespace
}  // namespace app::menubar
