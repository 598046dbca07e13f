// The pinboard tree: listing, paths, find-or-create by path, rename, colour, move, delete,
// descendants and counts.
#include <set>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "base/Uuid.h"

namespace core::testing {
namespace {

class ClipStoreFoldersTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        open();
    }
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& folder : store->folders()) result.push_back(folder.name);
        return result;
    }
    ClipFolder byId(int64_t id) {
        for (const auto& folder : store->folders()) {
            if (folder.id == id) return folder;
        }
        ADD_FAILURE() << "no live pinboard " << id;
        return {};
    }
};

TEST_F(ClipStoreFoldersTest, FolderNamedCreatesLevelsOnceAndFindsThemWithoutCase) {
    const ClipFolder clients = store->folder(" Work / Clients ");
    EXPECT_EQ(takePosts(), 2);
    EXPECT_EQ(clients.name, "Clients");
    ASSERT_TRUE(clients.parentId);
    EXPECT_EQ(byId(*clients.parentId).name, "Work");
    EXPECT_TRUE(base::isProgramMadeIdentity(clients.uuid));
    EXPECT_FALSE(clients.color);
    EXPECT_EQ(store->path(clients), "Work/Clients");
    EXPECT_EQ(
        raw().real("SELECT modified_at FROM folders WHERE id = " + std::to_string(clients.id)),
        clock.now());

    EXPECT_EQ(store->folder("work/clients"), clients);
    EXPECT_EQ(store->folder("WORK//CLIENTS/"), clients);
    EXPECT_EQ(takePosts(), 0);
    // Unicode case folding, not only ASCII.
    const ClipFolder umlaut = store->folder("\u00dcber");
    EXPECT_EQ(store->folder("\u00fcBER").id, umlaut.id);
    // Line breaks are not trimmed: a different name.
    EXPECT_NE(store->folder("Work\n").id, clients.parentId);
}

// A renamed "Work/Old" and a sibling "work": the path text of Old no longer leads back to it,
// so resolving a typed subpath through the parent's path filed it under the wrong pinboard.
TEST_F(ClipStoreFoldersTest, FolderUnderResolvesBelowThatPinboardNotThroughItsPathText) {
    const ClipFolder old = store->folder("Work/Old");
    store->renameFolder(old.id, "Work/Old");           // one name holding a slash
    const ClipFolder sibling = store->folder("work");  // finds Work itself, without case
    EXPECT_EQ(sibling.id, *old.parentId);
    const ClipFolder acme = store->folder(" Clients / Acme ", old.id);
    ASSERT_NE(acme.id, 0);
    const ClipFolder clients = byId(*acme.parentId);
    EXPECT_EQ(clients.name, "Clients");
    EXPECT_EQ(clients.parentId, old.id);
    EXPECT_EQ(store->folder("clients/ACME", old.id).id, acme.id);  // found again, not re-made
    EXPECT_EQ(store->folder("/", old.id).id, 0);
    EXPECT_EQ(store->folder("Top", std::nullopt).parentId, std::nullopt);
}

TEST_F(ClipStoreFoldersTest, PathsWithoutALevelStoreNothing) {
    for (const std::string text : {"", "/", " / ", "\t//\t"}) {
        const ClipFolder folder = store->folder(text);
        EXPECT_EQ(folder.id, 0) << "[" << text << "]";
        EXPECT_EQ(folder.name, text);
        EXPECT_FALSE(folder.parentId);
        EXPECT_EQ(folder.uuid, "");
    }
    EXPECT_TRUE(store->folders().empty());
    EXPECT_EQ(takePosts(), 0);
}

// Callers file clips into the returned id: a level that cannot be stored must not hand out
// the id of some earlier row.
TEST_F(ClipStoreFoldersTest, FolderNamedWhoseInsertFailsYieldsAnUnsavedValue) {
    const ClipFolder work = store->folder("Work");
    store->createSnippet(
        {.name = "s", .text = "t"});  // the connection's last row id is now a clip's
    raw().exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON folders BEGIN SELECT RAISE(ABORT, 'no'); END;");
    takePosts();
    const ClipFolder result = store->folder("Work/New");
    EXPECT_EQ(result.id, 0);
    EXPECT_EQ(result.name, "Work/New");
    EXPECT_EQ(takePosts(), 0);
    EXPECT_EQ(store->folder("work").id, work.id);  // existing levels are still found
}

TEST_F(ClipStoreFoldersTest, SiblingsEqualWithoutCaseMatchTheFirstListed) {
    const ClipFolder upper = store->folder("Work");
    store->renameFolder(store->folder("Other").id, "work");  // two live "Work" / "work"
    EXPECT_EQ(store->folder("WORK").id, upper.id);
    EXPECT_EQ(names(), (std::vector<std::string>{"Work", "work"}));
}

TEST_F(ClipStoreFoldersTest, DeletedPinboardsAreNeitherMatchedNorListed) {
    const ClipFolder old = store->folder("Old");
    store->deleteFolder(old.id);
    const ClipFolder fresh = store->folder("Old");
    EXPECT_NE(fresh.id, old.id);
    EXPECT_NE(fresh.uuid, old.uuid);
    EXPECT_EQ(names(), (std::vector<std::string>{"Old"}));
}

TEST_F(ClipStoreFoldersTest, RenameColourAndMoveTouchAndPost) {
    const ClipFolder a = store->folder("A");
    const ClipFolder b = store->folder("B");
    takePosts();
    clock.advance(5);
    store->renameFolder(a.id, "x/y");
    EXPECT_EQ(store->path(byId(a.id)), "x/y");
    EXPECT_NE(store->folder("x/y").id, a.id);  // a path, not the name with a slash
    takePosts();
    store->setFolderColor(b.id, std::string("teal"));
    EXPECT_EQ(byId(b.id).color, "teal");
    store->setFolderColor(b.id, std::nullopt);
    EXPECT_FALSE(byId(b.id).color);
    EXPECT_EQ(takePosts(), 2);
    EXPECT_EQ(raw().real("SELECT modified_at FROM folders WHERE id = " + std::to_string(b.id)),
              clock.now());
    store->renameFolder(9999, "none");
    store->setFolderColor(9999, std::string("red"));
    EXPECT_EQ(takePosts(), 2);
}

TEST_F(ClipStoreFoldersTest, MoveRefusesCycles) {
    const ClipFolder c = store->folder("A/B/C");
    const int64_t b = *c.parentId;
    const int64_t a = *byId(b).parentId;
    takePosts();
    EXPECT_FALSE(store->moveFolder(a, a));
    EXPECT_FALSE(store->moveFolder(a, c.id));
    EXPECT_EQ(takePosts(), 0);
    EXPECT_EQ(store->path(byId(c.id)), "A/B/C");
    EXPECT_TRUE(store->moveFolder(c.id, a));
    EXPECT_EQ(store->path(byId(c.id)), "A/C");
    EXPECT_TRUE(store->moveFolder(a, std::nullopt));
    EXPECT_TRUE(store->moveFolder(b, std::nullopt));
    EXPECT_EQ(takePosts(), 3);
    EXPECT_FALSE(byId(b).parentId);
}

TEST_F(ClipStoreFoldersTest, DeleteMovesChildrenAndClipsUpOneLevel) {
    const ClipFolder c = store->folder("A/B/C");
    const int64_t b = *c.parentId;
    const int64_t a = *byId(b).parentId;
    const int64_t clip = store->insert("in b", ClipKind::text)->id;
    store->setFolder(clip, b);
    const int64_t deletedClip = store->insert("deleted in b", ClipKind::text)->id;
    store->setFolder(deletedClip, b);
    store->deleteClip(deletedClip);
    takePosts();
    clock.advance(10);
    store->deleteFolder(b);
    EXPECT_EQ(takePosts(), 1);
    EXPECT_EQ(byId(c.id).parentId, a);
    EXPECT_EQ(store->clip(clip)->folderId, a);
    EXPECT_EQ(store->clip(clip)->modifiedAt, clock.now());
    EXPECT_EQ(store->clip(deletedClip)->folderId, a);
    EXPECT_TRUE(store->clip(deletedClip)->deleted);
    EXPECT_EQ(raw().integer("SELECT deleted FROM folders WHERE id = " + std::to_string(b)), 1);

    // A top-level pinboard: children become top-level, clips unfiled.
    store->deleteFolder(a);
    EXPECT_FALSE(byId(c.id).parentId);
    EXPECT_FALSE(store->clip(clip)->folderId);
    store->deleteFolder(424242);
    EXPECT_EQ(takePosts(), 2);  // posts always
}

TEST_F(ClipStoreFoldersTest, PathStopsAtADeletedParent) {
    const ClipFolder c = store->folder("A/B/C");
    store->deleteFolder(*c.parentId);
    ClipFolder stale = c;  // the value still names the deleted parent
    EXPECT_EQ(store->path(stale), "C");
}

TEST_F(ClipStoreFoldersTest, WalksEndOnParentLoops) {
    const ClipFolder b = store->folder("A/B");
    const int64_t a = *b.parentId;
    const ClipFolder c = store->folder("C");
    // A loop A -> B -> A, and C -> C, as a remote record or an old store can leave them.
    raw().exec("UPDATE folders SET parent_id = " + std::to_string(b.id) +
               " WHERE id = " + std::to_string(a));
    raw().exec("UPDATE folders SET parent_id = " + std::to_string(c.id) +
               " WHERE id = " + std::to_string(c.id));
    EXPECT_EQ(store->path(byId(b.id)), "A/B");
    EXPECT_EQ(store->path(byId(a)), "B/A");
    EXPECT_EQ(store->path(byId(c.id)), "C");
    EXPECT_EQ(store->descendantIds(a), (std::set<int64_t>{a, b.id}));
    EXPECT_EQ(store->descendantIds(c.id), (std::set<int64_t>{c.id}));
    EXPECT_FALSE(store->moveFolder(a, b.id));
    EXPECT_EQ(store->subtreeClipCount(a), 0);
}

TEST_F(ClipStoreFoldersTest, DescendantsAndCounts) {
    const ClipFolder c = store->folder("A/B/C");
    const int64_t b = *c.parentId;
    const int64_t a = *byId(b).parentId;
    const ClipFolder other = store->folder("A/Other");
    store->setFolder(store->insert("h1", ClipKind::text)->id, a);
    store->createSnippet({.name = "s", .text = "snippet", .folderId = a});
    const int64_t gone = store->insert("gone", ClipKind::text)->id;
    store->setFolder(gone, a);
    store->deleteClip(gone);
    store->setFolder(store->insert("in c", ClipKind::text)->id, c.id);
    store->setFolder(store->insert("in other", ClipKind::text)->id, other.id);

    EXPECT_EQ(store->descendantIds(a), (std::set<int64_t>{a, b, c.id, other.id}));
    EXPECT_EQ(store->descendantIds(b), (std::set<int64_t>{b, c.id}));
    EXPECT_EQ(store->descendantIds(777), (std::set<int64_t>{777}));
    EXPECT_EQ(store->clipCount(a), 2);
    EXPECT_EQ(store->subtreeClipCount(a), 4);
    EXPECT_EQ(store->subtreeClipCount(b), 1);
    EXPECT_EQ(store->clipCount(777), 0);
}

TEST_F(ClipStoreFoldersTest, FoldersAreOrderedByNameIgnoringAsciiCase) {
    for (const char* name : {"beta", "Alpha", "\u00c4rger", "gamma"}) store->folder(name);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "beta", "gamma", "\u00c4rger"}));
}

}  // namespace
}  // namespace core::testing
