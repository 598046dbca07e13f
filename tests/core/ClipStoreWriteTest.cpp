// Clip writes and lifecycle: insert with its repeat rule and count pruning, snippets, field
// changes, delete and restore with the image trash, the clean-up operations.
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "base/Uuid.h"

namespace core::testing {
namespace {

class ClipStoreWriteTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        open();
    }
    int64_t add(const std::string& text, ClipKind kind = ClipKind::text,
                std::optional<std::string> image = std::nullopt) {
        clock.advance(1);
        const auto item = store->insert(text, kind, {.imagePath = image});
        return item ? item->id : 0;
    }
    int64_t ftsIntegrityErrors() {
        // For an external-content table, rank 1 also compares the index with the clips rows.
        sqlite3* db = nullptr;
        sqlite3_open(store->databaseURL().c_str(), &db);
        const int rc = sqlite3_exec(
            db, "INSERT INTO clips_fts(clips_fts, rank) VALUES ('integrity-check', 1);", nullptr,
            nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK ? 0 : 1;
    }
};

TEST_F(ClipStoreWriteTest, InsertStoresEveryFieldAndPostsOnce) {
    const auto item = store->insert("hello", ClipKind::image,
                                    {.sourceApp = "Editor",
                                     .sourceBundleId = "org.editor",
                                     .imagePath = "/tmp/x.png",
                                     .expiresAt = 1'800'000'000.5});
    ASSERT_TRUE(item);
    EXPECT_EQ(takePosts(), 1);
    EXPECT_EQ(item->createdAt, clock.now());
    EXPECT_EQ(item->modifiedAt, clock.now());
    EXPECT_EQ(item->uuid.size(), 36u);
    EXPECT_TRUE(base::isProgramMadeIdentity(item->uuid));
    EXPECT_EQ(store->clip(item->id), *item);
}

TEST_F(ClipStoreWriteTest, RepeatedTextOnlyRefreshesTheHeadClip) {
    const auto first = store->insert("code 123", ClipKind::text,
                                     {.sourceApp = "A", .expiresAt = clock.now() + 60});
    ASSERT_TRUE(first);
    takePosts();
    clock.advance(5);
    EXPECT_FALSE(store->insert("code 123", ClipKind::text,
                               {.sourceApp = "B", .expiresAt = clock.now() + 999}));
    EXPECT_EQ(takePosts(), 0);
    const auto after = store->clip(first->id);
    EXPECT_EQ(after->createdAt, clock.now());
    EXPECT_EQ(after->modifiedAt, first->modifiedAt);
    EXPECT_EQ(after->uuid, first->uuid);
    EXPECT_EQ(after->expiresAt, first->expiresAt);
    EXPECT_EQ(after->sourceApp, "A");
    EXPECT_EQ(store->allClips().size(), 1u);
    // Canonically equal texts count as the same ("é" precomposed and decomposed).
    store->insert("caf\u00e9", ClipKind::text);
    takePosts();
    EXPECT_FALSE(store->insert("cafe\u0301", ClipKind::text));
}

TEST_F(ClipStoreWriteTest, RepeatRuleComparesWithThePinnedHead) {
    const int64_t a = add("A");
    store->setPinned(a, true);
    add("B");
    EXPECT_NE(add("B"), 0);  // the head is the pinned "A", so this "B" is new
    const double before = store->clip(a)->createdAt;
    EXPECT_EQ(add("A"), 0);
    EXPECT_GT(store->clip(a)->createdAt, before);
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"A", "B", "B"}));
}

TEST_F(ClipStoreWriteTest, NonTextKindsAreAlwaysAdded) {
    for (ClipKind kind : {ClipKind::image, ClipKind::ocr, ClipKind::file}) {
        EXPECT_NE(add("same", kind), 0);
        EXPECT_NE(add("same", kind), 0);
    }
    EXPECT_EQ(store->fetchHistory(10).size(), 6u);
}

TEST_F(ClipStoreWriteTest, CountPruningKeepsTheNewestAndRemovesTheirImages) {
    store->setRetentionLimit(3);
    const auto image = writeImage("oldest.png");
    const int64_t oldest = add("one", ClipKind::image, image.string());
    const int64_t pinned = add("pinned");
    store->setPinned(pinned, true);
    store->createSnippet({.name = "snip", .text = "body"});
    const int64_t filed = add("two");
    store->setFolder(filed, 7);
    add("three");
    takePosts();
    const int64_t fourth = add("four");
    EXPECT_EQ(takePosts(), 1);  // the insert posts once, pruning included
    EXPECT_TRUE(store->clip(oldest)->deleted);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(store->clip(pinned)->deleted);
    EXPECT_EQ(store->fetchSnippets().size(), 1u);
    add("five");  // the pinboard member is counted and pruned like any clip
    EXPECT_TRUE(store->clip(filed)->deleted);
    EXPECT_FALSE(store->clip(fourth)->deleted);
    EXPECT_EQ(texts(store->fetchHistory(10)),
              (std::vector<std::string>{"pinned", "five", "four", "three"}));
}

TEST_F(ClipStoreWriteTest, CountPruningFollowsChangesMadeBetweenInserts) {
    store->setRetentionLimit(3);
    for (const char* text : {"a", "b", "c", "d"}) add(text);
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"d", "c", "b"}));
    // Another connection brings the pruned clip back; searches in between change nothing.
    raw().exec("UPDATE clips SET deleted = 0");
    store->search("a", 10);
    add("e");
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"e", "d", "c"}));
    const int64_t f = add("f");
    store->setPinned(f, true);  // no longer counted
    add("g");
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"f", "g", "e", "d"}));
    EXPECT_FALSE(store->insert("f", ClipKind::text));  // a repeat of the pinned head in between
    store->setRetentionLimit(1);
    add("h");
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"f", "h"}));
    store->setRetentionLimit(0);
    add("i");
    store->setRetentionLimit(2);
    add("j");
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"f", "j", "i"}));
}

TEST_F(ClipStoreWriteTest, NoCountLimitAtZeroOrBelow) {
    for (int limit : {0, -5}) {
        store->setRetentionLimit(limit);
        for (int i = 0; i < 4; ++i) add("clip " + std::to_string(limit) + " " + std::to_string(i));
    }
    EXPECT_EQ(store->fetchHistory(100).size(), 8u);
    EXPECT_EQ(store->retentionLimit(), -5);
}

TEST_F(ClipStoreWriteTest, CreateSnippetStoresAbsentKeywordAndPinboardAsNull) {
    const int64_t a = store->createSnippet({.name = "", .text = "body", .keyword = std::string()});
    const int64_t b =
        store->createSnippet({.name = "Sig", .text = "Regards", .keyword = ":sig", .folderId = 3});
    EXPECT_EQ(takePosts(), 2);
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM clips WHERE id = " + std::to_string(a) +
                            " AND keyword IS NULL AND folder_id IS NULL AND name = ''"),
              1);
    const auto snippet = store->clip(b);
    EXPECT_TRUE(snippet->isSnippet());
    EXPECT_EQ(snippet->keyword, ":sig");
    EXPECT_EQ(snippet->folderId, 3);
    EXPECT_EQ(snippet->kind, ClipKind::text);
    EXPECT_FALSE(snippet->sourceApp);
    EXPECT_TRUE(store->clip(a)->isSnippet());
}

TEST_F(ClipStoreWriteTest, FieldChangesTouchAndPostEvenForUnknownIds) {
    const int64_t id = add("x");
    takePosts();
    struct Change {
        const char* name;
        std::function<void(int64_t)> run;
    };
    const Change changes[] = {
        {"pin", [&](int64_t i) { store->setPinned(i, true); }},
        {"promote",
         [&](int64_t i) {
             store->promoteToSnippet(i, {.name = "n", .keyword = std::string("k"), .folderId = 2});
         }},
        {"folder", [&](int64_t i) { store->setFolder(i, std::nullopt); }},
        {"tags", [&](int64_t i) { store->setTags(i, {"a"}); }},
        {"text", [&](int64_t i) { store->updateText(i, "y"); }},
        {"restore", [&](int64_t i) { store->restore(i); }},
        {"delete", [&](int64_t i) { store->deleteClip(i); }},
    };
    for (const auto& change : changes) {
        clock.advance(3);
        change.run(id);
        EXPECT_EQ(takePosts(), 1) << change.name;
        EXPECT_EQ(store->clip(id)->modifiedAt, clock.now()) << change.name;
        change.run(999);
        EXPECT_EQ(takePosts(), 1) << change.name << " of an unknown id";
    }
    EXPECT_FALSE(store->clip(999));
}

TEST_F(ClipStoreWriteTest, PromoteClearsExpirySoTheSweepSparesIt) {
    const auto item = store->insert("secret", ClipKind::text, {.expiresAt = clock.now() + 10});
    store->promoteToSnippet(item->id, {.name = "Kept", .keyword = std::string()});
    const auto snippet = store->clip(item->id);
    EXPECT_FALSE(snippet->expiresAt);
    EXPECT_FALSE(snippet->keyword);
    clock.advance(60);
    EXPECT_FALSE(store->sweepExpired());
    EXPECT_FALSE(store->clip(item->id)->deleted);
}

TEST_F(ClipStoreWriteTest, SetTagsNormalises) {
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        std::string stored;  // "" means NULL
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {"trim_lower_drop_empty",
         {" Work ", "", "  ", "URGENT", "work"},
         "work,urgent,work",
         {"work", "urgent", "work"}},
        {"empty_list_is_null", {}, "", {}},
        {"tab_and_nbsp_trimmed_line_break_kept", {"\t\u00a0x\n"}, "x\n", {"x\n"}},
        {"comma_splits_on_read", {"a,b"}, "a,b", {"a", "b"}},
        {"hash_kept_unicode_lowered", {"#\u00c9T\u00c9"}, "#\u00e9t\u00e9", {"#\u00e9t\u00e9"}},
    };
    const int64_t id = add("x");
    for (const auto& c : cases) {
        store->setTags(id, c.tags);
        EXPECT_EQ(raw().text("SELECT tags FROM clips WHERE id = " + std::to_string(id)), c.stored)
            << c.name;
        EXPECT_EQ(raw().integer("SELECT tags IS NULL FROM clips WHERE id = " + std::to_string(id)),
                  c.stored.empty() ? 1 : 0)
            << c.name;
        EXPECT_EQ(store->clip(id)->tags, c.read) << c.name;
    }
}

TEST_F(ClipStoreWriteTest, UpdateTextChangesOnlyThatClipsIndexEntry) {
    const int64_t a = add("alpha original");
    add("beta other");
    store->updateText(a, "gamma replaced");
    EXPECT_TRUE(store->search("original", 10).empty());
    EXPECT_EQ(texts(store->search("gamma", 10)), (std::vector<std::string>{"gamma replaced"}));
    EXPECT_EQ(texts(store->search("beta", 10)), (std::vector<std::string>{"beta other"}));
    EXPECT_EQ(ftsIntegrityErrors(), 0);
    // Texts with NUL or ill-formed UTF-8 are stored as SQLite keeps them, so the index entry
    // removed on the next change is exactly the one that was added.
    store->updateText(a, std::string("cut\0after", 9));
    EXPECT_EQ(store->clip(a)->text, "cut");
    store->updateText(a, "bad \xff\xfe bytes");
    EXPECT_EQ(store->clip(a)->text, "bad \uFFFD\uFFFD bytes");
    store->updateText(a, "final");
    EXPECT_EQ(ftsIntegrityErrors(), 0);
    EXPECT_EQ(texts(store->search("final", 10)), (std::vector<std::string>{"final"}));
    // A deleted clip's text change keeps the index consistent as well.
    store->deleteClip(a);
    store->updateText(a, "ghost");
    EXPECT_EQ(ftsIntegrityErrors(), 0);
    EXPECT_TRUE(store->search("ghost", 10).empty());
}

TEST_F(ClipStoreWriteTest, DeleteKeepsTheImageInTrashUntilRestoreOrNextStart) {
    const auto image = writeImage("shot.png", "image bytes");
    const int64_t id = add("", ClipKind::image, image.string());
    store->deleteClip(id);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_TRUE(store->clip(id)->deleted);
    store->restore(id);
    ASSERT_TRUE(fs::exists(image));
    std::ifstream in(image, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "image bytes");
    EXPECT_FALSE(store->clip(id)->deleted);

    // Still deleted at the next start: the trash is emptied for good.
    store->deleteClip(id);
    open();
    store->restore(id);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_TRUE(fs::is_empty(directory / "images" / ".trash"));
}

TEST_F(ClipStoreWriteTest, TrashOfAClipMadeLiveOutsideRestoreReturnsAtStart) {
    const auto image = writeImage("back.png");
    const int64_t id = add("", ClipKind::image, image.string());
    store->deleteClip(id);
    close();
    raw().exec("UPDATE clips SET deleted = 0 WHERE id = " + std::to_string(id));
    open();
    EXPECT_TRUE(fs::exists(image));
}

TEST_F(ClipStoreWriteTest, DeleteOfAMissingImageFileStillMarks) {
    const int64_t id = add("", ClipKind::image, (directory / "images/gone.png").string());
    store->deleteClip(id);
    EXPECT_TRUE(store->clip(id)->deleted);
    store->restore(id);
    EXPECT_FALSE(store->clip(id)->deleted);
}

TEST_F(ClipStoreWriteTest, AgeRetentionSparesPinnedFiledAndSnippets) {
    const auto image = writeImage("old.png");
    const int64_t old = add("old", ClipKind::image, image.string());
    const int64_t pinned = add("old pinned");
    store->setPinned(pinned, true);
    const int64_t filed = add("old filed");
    store->setFolder(filed, 1);
    store->createSnippet({.name = "s", .text = "old snippet"});
    clock.advance(86400.5);
    const int64_t fresh = add("fresh");
    takePosts();

    store->enforceAgeRetention(0);
    store->enforceAgeRetention(-1);
    EXPECT_EQ(takePosts(), 0);
    store->enforceAgeRetention(1);
    EXPECT_EQ(takePosts(), 1);
    EXPECT_TRUE(store->clip(old)->deleted);
    EXPECT_FALSE(fs::exists(image));
    for (int64_t id : {pinned, filed, fresh}) EXPECT_FALSE(store->clip(id)->deleted) << id;
    EXPECT_EQ(store->fetchSnippets().size(), 1u);
    store->enforceAgeRetention(1);
    EXPECT_EQ(takePosts(), 0);  // nothing left old enough
}

// What a pruned clip, or a deleted one past its undo, copied is gone from the database file
// and its log once the store has compacted at idle; what sync needs of the row stays.
TEST_F(ClipStoreWriteTest, PrunedAndExpiredFromUndoTextsLeaveTheFile) {
    auto fileHolds = [&](const std::string& secret) {
        std::string lower = secret;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string tail = lower.substr(lower.size() - 9);  // past the index's shared prefix
        for (const char* name : {"quorvel.db", "quorvel.db-wal"}) {
            std::ifstream file(directory / name, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
            for (const auto& needle : {secret, lower, tail}) {
                if (bytes.find(needle) != std::string::npos)
                    return std::string(name) + ": " + needle;
            }
        }
        return std::string();
    };
    auto compact = [&] {
        for (int step = 0; step < 1000 && store->compactAtIdle(); ++step) {
        }
    };
    for (int i = 0; i < 300; ++i) add("filler text number " + std::to_string(i) + " of many");

    // Count pruning.
    store->setRetentionLimit(3);
    const int64_t pruned = add("copied by mistake QzvPrunedSecret7731");
    const std::string prunedUuid = store->clip(pruned)->uuid;
    store->setTags(pruned, {"private"});
    ASSERT_NE(fileHolds("QzvPrunedSecret7731"), "");
    for (int i = 0; i < 3; ++i) add("later " + std::to_string(i));
    // Age pruning.
    store->setRetentionLimit(0);
    const int64_t old = add("old one XkwAgedSecret4410");
    clock.advance(3 * 86400.0);
    add("today");
    store->enforceAgeRetention(2);
    // A deletion by the user: its undo brings the text back within the run.
    const int64_t deleted = add("deleted one JpxDeletedSecret5092");
    store->deleteClip(deleted);
    store->restore(deleted);
    EXPECT_EQ(store->clip(deleted)->text, "deleted one JpxDeletedSecret5092");
    EXPECT_EQ(store->search("JpxDeleted", 10).size(), 1u);
    store->deleteClip(deleted);
    EXPECT_EQ(store->clip(deleted)->text, "deleted one JpxDeletedSecret5092");

    compact();
    EXPECT_EQ(fileHolds("QzvPrunedSecret7731"), "");
    EXPECT_EQ(fileHolds("XkwAgedSecret4410"), "");
    EXPECT_NE(fileHolds("JpxDeletedSecret5092"), "");  // still within its undo

    // The next run: the deletion is past any undo.
    open();
    compact();
    EXPECT_EQ(fileHolds("JpxDeletedSecret5092"), "");
    close();
    EXPECT_EQ(fileHolds("QzvPrunedSecret7731") + fileHolds("XkwAgedSecret4410") +
                  fileHolds("JpxDeletedSecret5092"),
              "");
    open();
    EXPECT_EQ(ftsIntegrityErrors(), 0);
    // What sync passes on of the three: uuid, deleted mark, modification time.
    for (int64_t id : {pruned, old, deleted}) {
        const auto row = store->clip(id);
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->deleted);
        EXPECT_EQ(row->text, "");
        EXPECT_FALSE(row->name || row->keyword || row->sourceApp || row->imagePath);
        EXPECT_TRUE(row->tags.empty());
        EXPECT_FALSE(row->uuid.empty());
        EXPECT_GT(row->modifiedAt, 0);
    }
    EXPECT_EQ(store->clip(pruned)->uuid, prunedUuid);
    int tombstones = 0;
    for (const auto& item : store->clipsChangedSince(0)) tombstones += item.deleted ? 1 : 0;
    EXPECT_GE(tombstones, 3);
    EXPECT_TRUE(store->search("QzvPruned", 10).empty());
}

// Captures clear the texts of the clips they pruned a batch at a time; what is left waiting
// is cleared at the next idle step or when the store closes, whichever comes first.
TEST_F(ClipStoreWriteTest, PrunedTextsAreClearedByLaterCapturesIdleOrClose) {
    store->setRetentionLimit(2);
    auto textOf = [&](int64_t id) {
        return raw().text("SELECT text FROM clips WHERE id = " + std::to_string(id));
    };
    std::vector<int64_t> ids;
    for (size_t i = 0; i < ClipStore::kScrubBatch + 2; ++i)
        ids.push_back(add("clip " + std::to_string(i)));
    // The first kScrubBatch pruned clips were cleared by the capture that pruned the last of them.
    for (size_t i = 0; i < ClipStore::kScrubBatch; ++i) EXPECT_EQ(textOf(ids[i]), "") << i;
    const int64_t waiting = add("one more");  // prunes ids[kScrubBatch]
    (void)waiting;
    store->compactAtIdle();
    EXPECT_EQ(textOf(ids[ClipStore::kScrubBatch]), "");
    add("and another");  // prunes ids[kScrubBatch + 1]
    close();
    EXPECT_EQ(textOf(ids[ClipStore::kScrubBatch + 1]), "");
    open();
    EXPECT_EQ(ftsIntegrityErrors(), 0);
    EXPECT_TRUE(store->search("clip", 10).empty());
}

// The index merge that takes cleared words out of the file is recorded in it: a run that quits
// before the merge is done leaves it to the next, and a finished one is not redone at every
// start (a full merge rewrites the whole index).
TEST_F(ClipStoreWriteTest, AnUnfinishedCompactionResumesInTheNextRunAndAFinishedOneIsNotRedone) {
    auto walAndFileHold = [&](const std::string& needle) {
        for (const char* name : {"quorvel.db", "quorvel.db-wal"}) {
            std::ifstream file(directory / name, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
            if (bytes.find(needle) != std::string::npos) return true;
        }
        return false;
    };
    for (int i = 0; i < 300; ++i) add("filler text number " + std::to_string(i) + " of many");
    store->setRetentionLimit(3);
    add("pruned soon wqzleftover");
    for (int i = 0; i < 3; ++i) add("later " + std::to_string(i));
    ASSERT_TRUE(walAndFileHold("wqzleftover"));  // the index's old segment still has the word

    close();
    open();
    int steps = 0;
    while (store->compactAtIdle() && steps < 1000) ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_FALSE(walAndFileHold("wqzleftover"));

    // New segments from captures that cleared nothing are no reason to merge at the next start.
    store->setRetentionLimit(0);
    for (int i = 0; i < 50; ++i) add("kept " + std::to_string(i));
    close();
    open();
    EXPECT_FALSE(store->compactAtIdle());
}

TEST_F(ClipStoreWriteTest, ClearUnpinnedClearsHistoryButNotSnippetsOrPinned) {
    store->clearUnpinned();
    EXPECT_EQ(takePosts(), 1);  // posts with nothing to clear
    const auto image = writeImage("c.png");
    const auto pinnedImage = writeImage("p.png");
    add("plain");
    const int64_t filed = add("filed", ClipKind::image, image.string());
    store->setFolder(filed, 2);
    const int64_t pinned = add("pinned", ClipKind::image, pinnedImage.string());
    store->setPinned(pinned, true);
    store->createSnippet({.name = "s", .text = "snippet"});
    takePosts();
    store->clearUnpinned();
    EXPECT_EQ(takePosts(), 1);
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"pinned"}));
    EXPECT_EQ(store->fetchSnippets().size(), 1u);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_TRUE(fs::exists(pinnedImage));
}

TEST_F(ClipStoreWriteTest, ExpirySweepRemovesSecretsForGood) {
    const auto image = writeImage("secret.png");
    const auto a = store->insert("otp 482913", ClipKind::text, {.expiresAt = clock.now() + 30});
    const auto b = store->insert("zzpassword", ClipKind::image,
                                 {.imagePath = image.string(), .expiresAt = clock.now() + 30});
    store->setPinned(b->id, true);  // pinned clips expire too
    const auto kept = store->insert("otp later", ClipKind::text, {.expiresAt = clock.now() + 300});
    takePosts();
    EXPECT_FALSE(store->sweepExpired());
    EXPECT_EQ(takePosts(), 0);
    clock.advance(31);
    EXPECT_TRUE(store->sweepExpired());
    EXPECT_EQ(takePosts(), 2);
    EXPECT_FALSE(store->clip(a->id));
    EXPECT_FALSE(store->clip(b->id));
    EXPECT_FALSE(fs::exists(image));
    EXPECT_EQ(raw().integer("SELECT COUNT(*) FROM clips WHERE id IN (" + std::to_string(a->id) +
                            ", " + std::to_string(b->id) + ")"),
              0);
    EXPECT_TRUE(store->search("482913", 10).empty());
    EXPECT_TRUE(store->search("zzpassword", 10).empty());
    EXPECT_EQ(ftsIntegrityErrors(), 0);
    EXPECT_TRUE(store->clip(kept->id));
    EXPECT_FALSE(store->sweepExpired());
}

TEST_F(ClipStoreWriteTest, ExpiredClipAlreadyDeletedIsRemovedSilently) {
    const auto image = writeImage("s.png");
    const auto item = store->insert("zzsecret", ClipKind::image,
                                    {.imagePath = image.string(), .expiresAt = clock.now() + 1});
    store->deleteClip(item->id);  // its image waits in the trash
    takePosts();
    clock.advance(5);
    EXPECT_FALSE(store->sweepExpired());
    EXPECT_EQ(takePosts(), 0);
    EXPECT_FALSE(store->clip(item->id));
    EXPECT_TRUE(fs::is_empty(directory / "images" / ".trash"));
    EXPECT_EQ(ftsIntegrityErrors(), 0);
}

}  // namespace
}  // namespace core::testing
