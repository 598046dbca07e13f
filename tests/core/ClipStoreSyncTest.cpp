// Sync and exchange support: change queries, remote applies and deletions, record blobs,
// archive inserts, and the remote mark on notifications.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "base/Executor.h"

namespace core::testing {
namespace {

const std::string kUuid = "0b9c2f1e-6a4d-4c3b-9e8f-1a2b3c4d5e6f";
const std::string kUuid2 = "5f0e8d7c6b5a49382716a5b4c3d2e1f0";

ClipStore::Bytes bytes(const std::string& text) {
    return ClipStore::Bytes(text.begin(), text.end());
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ClipStoreSyncTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        open();
    }
    // A remote clip record with the fields tests do not care about filled in.
    void remoteClip(const std::string& uuid, const std::string& text, Time modifiedAt,
                    std::optional<ClipStore::Bytes> image = std::nullopt,
                    std::optional<std::string> folderUuid = std::nullopt) {
        store->applyRemoteClip({.uuid = uuid,
                                .kind = ClipKind::text,
                                .text = text,
                                .createdAt = 100.0,
                                .modifiedAt = modifiedAt,
                                .sourceApp = std::string("Remote"),
                                .pinned = false,
                                .folderUuid = folderUuid,
                                .tags = std::string("a,b"),
                                .imageData = image});
    }
    // Notifications and their remote marks since the last call.
    std::vector<bool> takeMarks() {
        std::lock_guard lock(outMutex);
        return std::exchange(remoteMarks, {});
    }
    fs::path syncImage(const std::string& uuid) {
        return directory / "images" / ("sync-" + uuid + ".png");
    }
};

TEST_F(ClipStoreSyncTest, ChangeQueriesListRowsStrictlyLaterWithDeletedOnes) {
    const Time t0 = clock.now();
    const auto live = store->insert("live", ClipKind::text);
    store->insert("expiring", ClipKind::text, {.expiresAt = t0 + 999});
    const auto expiringDeleted =
        store->insert("expiring deleted", ClipKind::text, {.expiresAt = t0 + 999});
    store->deleteClip(expiringDeleted->id);
    raw().exec("INSERT INTO clips (text, created_at, modified_at) VALUES ('no uuid', 1, 1e12)");
    clock.advance(10);
    const auto gone = store->insert("gone", ClipKind::text);
    store->deleteClip(gone->id);
    store->createSnippet({.name = "s", .text = "snippet"});

    std::vector<std::string> changed;
    for (const auto& item : store->clipsChangedSince(t0 - 1))
        changed.push_back(item.text + (item.deleted ? "-" : ""));
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"gone-", "live", "snippet"}));
    EXPECT_EQ(store->clipsChangedSince(t0).size(), 2u);  // equal time is not later

    const ClipFolder work = store->folder("Work");
    store->setFolderColor(work.id, std::string("red"));
    const ClipFolder old = store->folder("Old");
    store->deleteFolder(old.id);
    const auto folders = store->foldersChangedSince(t0);
    ASSERT_EQ(folders.size(), 2u);
    for (const auto& folder : folders) {
        EXPECT_FALSE(folder.folder.color);
        EXPECT_EQ(folder.deleted, folder.folder.id == old.id);
        EXPECT_EQ(folder.modifiedAt, clock.now());
    }
    EXPECT_TRUE(store->foldersChangedSince(clock.now()).empty());
    const auto any = store->anyFolder(old.uuid);
    ASSERT_TRUE(any);
    EXPECT_TRUE(any->deleted);
    EXPECT_FALSE(store->anyFolder("missing"));
}

TEST_F(ClipStoreSyncTest, RemoteFolderNewerRecordWins) {
    store->applyRemoteFolder({.uuid = kUuid,
                              .name = "Remote",
                              .parentUuid = std::string("unknown-parent"),
                              .modifiedAt = 500.0});
    EXPECT_EQ(takeMarks(), (std::vector<bool>{true}));
    auto folder = store->anyFolder(kUuid);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->folder.parentId);
    EXPECT_EQ(folder->modifiedAt, 500.0);

    store->applyRemoteFolder({.uuid = kUuid, .name = "Same time", .modifiedAt = 500.0});
    store->applyRemoteFolder({.uuid = kUuid, .name = "Older", .modifiedAt = 499.0});
    EXPECT_TRUE(takeMarks().empty());
    EXPECT_EQ(store->anyFolder(kUuid)->folder.name, "Remote");

    // A newer record revives a deleted pinboard and keeps its colour.
    store->setFolderColor(folder->folder.id, std::string("blue"));
    store->deleteFolder(folder->folder.id);
    takeMarks();
    store->applyRemoteFolder({.uuid = kUuid, .name = "Back", .modifiedAt = clock.now() + 1});
    EXPECT_EQ(takeMarks(), (std::vector<bool>{true}));
    folder = store->anyFolder(kUuid);
    EXPECT_FALSE(folder->deleted);
    EXPECT_EQ(folder->folder.name, "Back");
    EXPECT_EQ(store->folders().at(0).color, "blue");
}

TEST_F(ClipStoreSyncTest, RemoteFolderParentMayBeDeleted) {
    const ClipFolder parent = store->folder("Parent");
    store->deleteFolder(parent.id);
    store->applyRemoteFolder(
        {.uuid = kUuid, .name = "Child", .parentUuid = parent.uuid, .modifiedAt = 10.0});
    EXPECT_EQ(store->anyFolder(kUuid)->folder.parentId, parent.id);
}

TEST_F(ClipStoreSyncTest, RemoteFolderThatWouldCloseACycleGoesToTheTopLevel) {
    // Two machines moved A under B and B under A: the records arrive one after the other.
    store->applyRemoteFolder({.uuid = kUuid, .name = "A", .modifiedAt = 10.0});
    store->applyRemoteFolder(
        {.uuid = kUuid2, .name = "B", .parentUuid = kUuid, .modifiedAt = 10.0});
    store->applyRemoteFolder(
        {.uuid = kUuid, .name = "A", .parentUuid = kUuid2, .modifiedAt = 20.0});
    const auto a = store->anyFolder(kUuid);
    const auto b = store->anyFolder(kUuid2);
    EXPECT_FALSE(a->folder.parentId);
    EXPECT_EQ(b->folder.parentId, a->folder.id);
    EXPECT_EQ(a->modifiedAt, 20.0);
    // A pinboard whose record names itself as parent.
    store->applyRemoteFolder(
        {.uuid = kUuid2, .name = "B", .parentUuid = kUuid2, .modifiedAt = 30.0});
    EXPECT_FALSE(store->anyFolder(kUuid2)->folder.parentId);
    // Every walk still ends, and the tree is whole.
    for (const auto& folder : store->folders()) EXPECT_FALSE(store->path(folder).empty());
    EXPECT_EQ(store->descendantIds(a->folder.id).size(), 1u);
}

TEST_F(ClipStoreSyncTest, RemoteFolderDeletionMovesClipsToTheParent) {
    const ClipFolder child = store->folder("Top/Child");
    const int64_t clip = store->insert("filed", ClipKind::text)->id;
    store->setFolder(clip, child.id);
    takeMarks();
    clock.advance(7);
    store->applyRemoteFolderDeletion(child.uuid);
    EXPECT_EQ(takeMarks(), (std::vector<bool>{true}));
    EXPECT_EQ(store->clip(clip)->folderId, child.parentId);
    EXPECT_EQ(store->clip(clip)->modifiedAt, clock.now());
    store->applyRemoteFolderDeletion(child.uuid);  // already deleted
    store->applyRemoteFolderDeletion("missing");
    EXPECT_TRUE(takeMarks().empty());
    EXPECT_FALSE(store->isApplyingRemoteChanges());
}

TEST_F(ClipStoreSyncTest, RemoteClipInsertsAndNewerRecordsReplace) {
    const ClipFolder folder = store->folder("F");
    store->applyRemoteFolder({.uuid = kUuid2, .name = "Remote folder", .modifiedAt = 1.0});
    takeMarks();
    store->applyRemoteClip({.uuid = kUuid,
                            .kind = ClipKind::ocr,
                            .text = "remote words",
                            .createdAt = 100.0,
                            .modifiedAt = 200.0,
                            .sourceApp = std::string("App"),
                            .pinned = true,
                            .name = std::string("Name"),
                            .keyword = std::string(""),
                            .folderUuid = kUuid2,
                            .tags = std::string("x,,y")});
    EXPECT_EQ(takeMarks(), (std::vector<bool>{true}));
    auto item = store->clipByUuid(kUuid);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, ClipKind::ocr);
    EXPECT_EQ(item->createdAt, 100.0);
    EXPECT_EQ(item->modifiedAt, 200.0);
    EXPECT_TRUE(item->pinned);
    EXPECT_EQ(item->keyword, "");  // an empty keyword stays empty
    EXPECT_EQ(item->folderId, store->anyFolder(kUuid2)->folder.id);
    EXPECT_EQ(item->tags, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(raw().text("SELECT tags FROM clips WHERE uuid = '" + kUuid + "'"), "x,,y");
    EXPECT_EQ(texts(store->search("remote", 10)), (std::vector<std::string>{"remote words"}));

    // Equal or older: nothing happens.
    remoteClip(kUuid, "loser", 200.0);
    remoteClip(kUuid, "loser", 150.0);
    EXPECT_TRUE(takeMarks().empty());
    EXPECT_EQ(store->clipByUuid(kUuid)->text, "remote words");

    // Newer, over a deleted local clip with an expiry: live again, created_at and expiry kept.
    raw().exec("UPDATE clips SET deleted = 1, expires_at = 9e9 WHERE uuid = '" + kUuid + "'");
    remoteClip(kUuid, "winner text", 300.0, std::nullopt, folder.uuid);
    EXPECT_EQ(takeMarks(), (std::vector<bool>{true}));
    item = store->clipByUuid(kUuid);
    EXPECT_FALSE(item->deleted);
    EXPECT_EQ(item->text, "winner text");
    EXPECT_EQ(item->createdAt, 100.0);
    EXPECT_EQ(item->expiresAt, 9e9);
    EXPECT_EQ(item->folderId, folder.id);
    EXPECT_EQ(item->kind, ClipKind::text);
    EXPECT_TRUE(store->search("remote", 10).empty());
    EXPECT_EQ(texts(store->search("winner", 10)), (std::vector<std::string>{"winner text"}));
}

TEST_F(ClipStoreSyncTest, SyncedImageIsWrittenOnlyWhenTheRecordApplies) {
    remoteClip(kUuid, "img", 10.0, bytes("first"));
    const auto image = syncImage(kUuid);
    EXPECT_EQ(readFile(image), "first");
    EXPECT_EQ(store->clipByUuid(kUuid)->imagePath, image.string());

    remoteClip(kUuid, "img", 10.0, bytes("loser"));  // not newer
    EXPECT_EQ(readFile(image), "first");
    remoteClip(kUuid, "img", 20.0);  // newer, without image data: the stored path stays
    EXPECT_EQ(store->clipByUuid(kUuid)->imagePath, image.string());
    remoteClip(kUuid, "img", 30.0, bytes("second"));
    EXPECT_EQ(readFile(image), "second");
    // Nothing but the image itself is left in the folder.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory / "images")) ++files;
    EXPECT_EQ(files, 2u);  // the image and the trash folder
}

TEST_F(ClipStoreSyncTest, ForeignUuidShapesNeverNameAFile) {
    const std::string shapes[] = {
        "../../escape", "/abs/path", "0B9C2F1E-6A4D-4C3B-9E8F-1A2B3C4D5E6F", "a/b", "",
        "zz",           kUuid + "x"};
    for (const auto& uuid : shapes) {
        remoteClip(uuid, "kept " + uuid, 10.0, bytes("data"));
        const auto item = store->clipByUuid(uuid);
        ASSERT_TRUE(item) << uuid;
        EXPECT_FALSE(item->imagePath) << uuid;
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        files.push_back(fs::relative(entry.path(), directory).string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"images", "images/.trash", "quorvel.db",
                                               "quorvel.db-shm", "quorvel.db-wal"}));
    // The program's own shapes do name a file.
    remoteClip(kUuid2, "hex", 10.0, bytes("data"));
    EXPECT_TRUE(fs::exists(syncImage(kUuid2)));
}

TEST_F(ClipStoreSyncTest, RemoteClipDeletion) {
    remoteClip(kUuid, "to delete", 10.0, bytes("png"));
    takeMarks();
    store->applyRemoteClipDeletion(kUuid);
    EXPECT_EQ(takeMarks(), (std::vector<bool>{true}));
    EXPECT_TRUE(store->clipByUuid(kUuid)->deleted);
    EXPECT_FALSE(fs::exists(syncImage(kUuid)));
    store->applyRemoteClipDeletion(kUuid);
    store->applyRemoteClipDeletion("missing");
    EXPECT_TRUE(takeMarks().empty());
}

TEST_F(ClipStoreSyncTest, RevivedClipGetsItsImageBackFromTheTrash) {
    const auto image = writeImage("shot.png", "pixels");
    const auto item = store->insert("", ClipKind::image, {.imagePath = image.string()});
    store->deleteClip(item->id);
    EXPECT_FALSE(fs::exists(image));
    store->applyRemoteClip({.uuid = item->uuid,
                            .kind = ClipKind::image,
                            .text = "",
                            .createdAt = 1.0,
                            .modifiedAt = clock.now() + 1,
                            .pinned = false});
    EXPECT_FALSE(store->clip(item->id)->deleted);
    EXPECT_EQ(readFile(image), "pixels");
}

TEST_F(ClipStoreSyncTest, FailedRemoteApplyPostsNothing) {
    raw().exec(
        "CREATE TRIGGER refuse_clips BEFORE INSERT ON clips BEGIN SELECT RAISE(ABORT, 'no'); END;"
        "CREATE TRIGGER refuse_clip_updates BEFORE UPDATE ON clips BEGIN SELECT RAISE(ABORT, "
        "'no'); END;"
        "CREATE TRIGGER refuse_folders BEFORE INSERT ON folders BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;");
    remoteClip(kUuid, "refused", 10.0, bytes("png"));
    store->applyRemoteFolder({.uuid = kUuid2, .name = "refused", .modifiedAt = 10.0});
    EXPECT_TRUE(takeMarks().empty());
    EXPECT_FALSE(store->clipByUuid(kUuid));
    EXPECT_FALSE(fs::exists(syncImage(kUuid)));
    EXPECT_EQ(store->insertImported({.uuid = kUuid2,
                                     .kind = ClipKind::text,
                                     .text = "t",
                                     .createdAt = 1,
                                     .pinned = false,
                                     .tags = {}}),
              std::nullopt);
    raw().exec("DROP TRIGGER refuse_clips;");
    remoteClip(kUuid, "stored", 10.0);
    takeMarks();
    remoteClip(kUuid, "update refused", 20.0, bytes("png"));
    EXPECT_TRUE(takeMarks().empty());
    EXPECT_EQ(store->clipByUuid(kUuid)->text, "stored");
    EXPECT_EQ(texts(store->search("stored", 5)), (std::vector<std::string>{"stored"}));
    EXPECT_FALSE(fs::exists(syncImage(kUuid)));
    takeOut();
}

TEST_F(ClipStoreSyncTest, SyncRecordBlobs) {
    EXPECT_FALSE(store->syncRecordData(kUuid));
    const ClipStore::Bytes blob{0, 1, 2, 255, 0};
    store->setSyncRecordData(blob, kUuid);
    EXPECT_EQ(store->syncRecordData(kUuid), blob);
    store->setSyncRecordData(ClipStore::Bytes{9}, kUuid);
    EXPECT_EQ(store->syncRecordData(kUuid), ClipStore::Bytes{9});
    store->setSyncRecordData(ClipStore::Bytes{}, kUuid);
    EXPECT_FALSE(store->syncRecordData(kUuid));
    store->setSyncRecordData(blob, kUuid);
    store->setSyncRecordData(std::nullopt, kUuid);
    EXPECT_FALSE(store->syncRecordData(kUuid));
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM sync_meta"), 0);
    EXPECT_EQ(takePosts(), 0);
}

TEST_F(ClipStoreSyncTest, InsertImportedSkipsKnownUuids) {
    const auto tombstone = store->insert("deleted", ClipKind::text);
    store->deleteClip(tombstone->id);
    takeMarks();
    EXPECT_FALSE(store->insertImported({.uuid = tombstone->uuid,
                                        .kind = ClipKind::text,
                                        .text = "x",
                                        .createdAt = 1,
                                        .pinned = false,
                                        .tags = {}}));
    EXPECT_TRUE(store->clip(tombstone->id)->deleted);
    EXPECT_EQ(store->clip(tombstone->id)->text, "deleted");

    const auto id = store->insertImported({.uuid = kUuid,
                                           .kind = ClipKind::image,
                                           .text = "imported",
                                           .createdAt = 50.0,
                                           .sourceApp = std::string("App"),
                                           .sourceBundleId = std::string("org.app"),
                                           .pinned = true,
                                           .name = std::string("N"),
                                           .keyword = std::string(""),
                                           .folderId = 7,
                                           .tags = {"Tag One", "b"},
                                           .imagePath = std::string("/p.png")});
    ASSERT_TRUE(id);
    EXPECT_EQ(takeMarks(), (std::vector<bool>{false}));  // an import is not a remote apply
    const auto item = store->clip(*id);
    EXPECT_EQ(item->uuid, kUuid);
    EXPECT_EQ(item->createdAt, 50.0);
    EXPECT_EQ(item->modifiedAt, clock.now());
    EXPECT_EQ(item->tags, (std::vector<std::string>{"Tag One", "b"}));
    EXPECT_FALSE(item->keyword);
    EXPECT_EQ(item->sourceBundleId, "org.app");
    EXPECT_EQ(item->folderId, 7);
    EXPECT_EQ(item->imagePath, "/p.png");
    EXPECT_EQ(texts(store->search("imported", 5)), (std::vector<std::string>{"imported"}));
    EXPECT_EQ(raw().integer("SELECT tags IS NULL FROM clips WHERE id = " +
                            std::to_string(*store->insertImported({.uuid = kUuid2,
                                                                   .kind = ClipKind::text,
                                                                   .text = "t",
                                                                   .createdAt = 1,
                                                                   .pinned = false,
                                                                   .tags = {}}))),
              1);
}

// The sync service observes on the main thread while applies run on the engine's threads: it
// must tell remote notifications from local ones by their mark, and an inline observer must
// find the flag raised during every remote notification.
TEST_F(ClipStoreSyncTest, ObserversElsewhereSeeTheRemoteMarkOnExactlyTheRemoteNotifications) {
    base::ManualExecutor mainQueue;
    std::mutex mutex;
    int remoteSeen = 0, localSeen = 0, flagMissing = 0;
    auto& center = base::NotificationCenter::defaultCenter();
    const auto queued =
        center.addObserver(ClipStore::didChangeNotification, store.get(), &mainQueue,
                           [&](const base::Notification& note) {
                               std::lock_guard lock(mutex);
                               (note.boolean("remote").value_or(false) ? remoteSeen : localSeen)++;
                           });
    const auto inlineObserver = center.addObserver(
        ClipStore::didChangeNotification, store.get(), nullptr,
        [&](const base::Notification& note) {
            if (note.boolean("remote").value_or(false) && !store->isApplyingRemoteChanges()) {
                std::lock_guard lock(mutex);
                ++flagMissing;
            }
        });
    std::atomic<bool> done{false};
    std::thread mainThread([&] {
        while (!done) mainQueue.drain();
        mainQueue.drain();
    });
    constexpr int kRounds = 40;
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i) {
                const std::string uuid = fmt::format("{:08x}-0000-4000-8000-{:012x}", w, i);
                remoteClip(uuid, "remote " + std::to_string(i), 10.0 + i);
                store->applyRemoteClipDeletion(uuid);
            }
        });
    }
    workers.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            const auto item = store->insert("local " + std::to_string(i), ClipKind::text);
            store->setPinned(item->id, true);
        }
    });
    for (auto& worker : workers) worker.join();
    done = true;
    mainThread.join();
    center.removeObserver(queued);
    center.removeObserver(inlineObserver);

    EXPECT_EQ(remoteSeen, 2 * kRounds * 2);
    EXPECT_EQ(localSeen, kRounds * 2);
    EXPECT_EQ(flagMissing, 0);
    EXPECT_FALSE(store->isApplyingRemoteChanges());
}

}  // namespace
}  // namespace core::testing
