#include "core/StowboxArchive.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Clock.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "tests/core/ExchangeFixtures.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using exchange_testing::readFile;
using exchange_testing::TempDir;
using exchange_testing::writeFile;
using Scope = StowboxArchive::Scope;

constexpr const char* kUuidA = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";
constexpr const char* kUuidB = "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb";
constexpr const char* kUuidC = "cccccccc-cccc-4ccc-8ccc-cccccccccccc";
constexpr const char* kUuidD = "dddddddd-dddd-4ddd-8ddd-dddddddddddd";
constexpr const char* kUuidE = "eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee";
constexpr const char* kUuidF = "ffffffff-ffff-4fff-8fff-ffffffffffff";

class StowboxArchiveExchangeTest : public ::testing::Test {
protected:
    ClipStore& makeStore(const std::string& name) {
        stores_.push_back(std::make_unique<ClipStore>(dir_ / name, clock_));
        return *stores_.back();
    }
    fs::path archive() const { return dir_ / "archive"; }
    nlohmann::json manifestJson() const {
        return nlohmann::json::parse(readFile(archive() / "manifest.json"));
    }
    // Writes a manifest with the given folder and clip records into archive().
    void writeManifest(std::vector<StowboxArchive::Folder> folders,
                       std::vector<StowboxArchive::Clip> clips) {
        StowboxArchive::Manifest manifest{"quorvel-export", 1, 0, "everything", std::move(folders),
                                          std::move(clips)};
        writeFile(archive() / "manifest.json", StowboxArchive::encodeManifest(manifest));
    }
    static StowboxArchive::Clip textRecord(std::string uuid, std::string text) {
        StowboxArchive::Clip clip;
        clip.uuid = std::move(uuid);
        clip.kind = "text";
        clip.text = std::move(text);
        clip.createdAt = 1'600'000'000.5;
        return clip;
    }
    std::map<std::string, std::string> pathsByName(ClipStore& store) {
        std::map<std::string, std::string> paths;
        for (const ClipFolder& f : store.folders()) paths[f.name] = store.path(f);
        return paths;
    }

    TempDir dir_;
    base::FakeClock clock_{1'700'000'000.0};
    std::vector<std::unique_ptr<ClipStore>> stores_;
};

TEST_F(StowboxArchiveExchangeTest, EverythingRoundTripsIntoAFreshStore) {
    ClipStore& source = makeStore("source");
    const ClipFolder deep = source.folder("Work/Projects/Deep");
    source.setFolderColor(deep.id, "green");
    source.folder("Empty");
    const int64_t snippet = source.createSnippet(
        {.name = "Signature", .text = "Best,\nMe", .keyword = ";sig", .folderId = deep.id});
    const auto pinned =
        source.insert("pinned text", ClipKind::text,
                      {.sourceApp = "Editor", .sourceBundleId = "org.example.editor"});
    source.setPinned(pinned->id, true);
    source.setTags(pinned->id, {"Work", "todo"});
    source.insert("history text", ClipKind::text);
    writeFile(dir_ / "pictures" / "shot.jpeg", "jpeg bytes");
    writeFile(dir_ / "pictures" / "raw", "raw bytes");
    const auto jpeg = source.insert("", ClipKind::image,
                                    {.imagePath = (dir_ / "pictures" / "shot.jpeg").string()});
    const auto raw = source.insert("seen text", ClipKind::ocr,
                                   {.imagePath = (dir_ / "pictures" / "raw").string()});
    const auto gone = source.insert("", ClipKind::image,
                                    {.imagePath = (dir_ / "pictures" / "gone.png").string()});
    source.insert("/home/u/file.txt", ClipKind::file);
    const auto secret =
        source.insert("hunter2-secret", ClipKind::text, {.expiresAt = clock_.now() + 60});
    source.setPinned(secret->id, true);

    const auto exported =
        StowboxArchive::exportArchive(source, Scope::everything, archive(), clock_);
    ASSERT_TRUE(exported) << exported.error().description();
    EXPECT_EQ(exported.value(), (StowboxArchive::ExportSummary{6, 4, 2}));
    EXPECT_EQ(readFile(archive() / "images" / (jpeg->uuid + ".jpeg")), "jpeg bytes");
    EXPECT_EQ(readFile(archive() / "images" / (raw->uuid + ".png")), "raw bytes");
    const auto json = manifestJson();
    EXPECT_EQ(json["scope"], "everything");
    for (const auto& clip : json["clips"]) {
        EXPECT_NE(clip["kind"], "file");
        EXPECT_NE(clip["text"], "hunter2-secret");
        if (clip["uuid"] == gone->uuid) {
            EXPECT_FALSE(clip.contains("image"));
        }
    }

    clock_.advance(10);
    ClipStore& target = makeStore("target");
    const auto imported = StowboxArchive::importArchive(archive(), target, clock_);
    ASSERT_TRUE(imported) << imported.error().description();
    EXPECT_EQ(imported.value(), (StowboxArchive::ImportSummary{6, 0, 4, 2}));

    EXPECT_EQ(pathsByName(target),
              (std::map<std::string, std::string>{{"Deep", "Work/Projects/Deep"},
                                                  {"Empty", "Empty"},
                                                  {"Projects", "Work/Projects"},
                                                  {"Work", "Work"}}));
    const ClipFolder targetDeep = target.folder("Work/Projects/Deep");
    EXPECT_EQ(targetDeep.color, "green");
    EXPECT_EQ(targetDeep.uuid, deep.uuid);

    const auto original = source.clip(snippet);
    const auto copy = target.clipByUuid(original->uuid);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "Signature");
    EXPECT_EQ(copy->keyword, ";sig");
    EXPECT_EQ(copy->text, "Best,\nMe");
    EXPECT_EQ(copy->folderId, targetDeep.id);
    EXPECT_EQ(copy->createdAt, original->createdAt);

    const auto pinnedCopy = target.clipByUuid(pinned->uuid);
    ASSERT_TRUE(pinnedCopy);
    EXPECT_TRUE(pinnedCopy->pinned);
    EXPECT_EQ(pinnedCopy->tags, (std::vector<std::string>{"work", "todo"}));
    EXPECT_EQ(pinnedCopy->sourceApp, "Editor");
    EXPECT_EQ(pinnedCopy->sourceBundleId, "org.example.editor");

    const auto jpegCopy = target.clipByUuid(jpeg->uuid);
    ASSERT_TRUE(jpegCopy && jpegCopy->imagePath);
    EXPECT_EQ(fs::path(*jpegCopy->imagePath),
              target.imagesDirectory() / ("import-" + jpeg->uuid + ".jpeg"));
    EXPECT_EQ(readFile(*jpegCopy->imagePath), "jpeg bytes");
    EXPECT_EQ(target.clipByUuid(raw->uuid)->kind, ClipKind::ocr);
    EXPECT_FALSE(target.clipByUuid(gone->uuid)->imagePath);
    EXPECT_FALSE(target.clipByUuid(secret->uuid));

    // The same archive again adds nothing and counts every importable record as present.
    const auto again = StowboxArchive::importArchive(archive(), target, clock_);
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value(), (StowboxArchive::ImportSummary{0, 6, 0, 0}));
}

TEST_F(StowboxArchiveExchangeTest, SnippetsAndPinboardsTakesKeptClipsAndTheirPinboards) {
    ClipStore& store = makeStore("store");
    const ClipFolder leaf = store.folder("Top/Middle/Leaf");
    store.folder("Unused/Child");
    const ClipFolder holder = store.folder("Holder");
    const auto history = store.insert("plain history", ClipKind::text);
    const auto inFolder = store.insert("filed", ClipKind::text);
    store.setFolder(inFolder->id, leaf.id);
    const auto pinned = store.insert("kept", ClipKind::text);
    store.setPinned(pinned->id, true);
    const int64_t unnamed = store.createSnippet({.name = "", .text = "empty name still a snippet"});
    const int64_t held =
        store.createSnippet({.name = "held", .text = "in holder", .folderId = holder.id});
    store.deleteFolder(holder.id);  // the clip moves to no pinboard
    (void)held;

    const auto exported =
        StowboxArchive::exportArchive(store, Scope::snippetsAndPinboards, archive(), clock_);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported.value(), (StowboxArchive::ExportSummary{4, 3, 0}));
    const auto json = manifestJson();
    std::map<std::string, std::string> parents;
    for (const auto& f : json["folders"])
        parents[f["name"]] = f.contains("parentUuid") ? std::string(f["parentUuid"]) : "";
    const ClipFolder top = store.folder("Top");
    const ClipFolder middle = store.folder("Top/Middle");
    EXPECT_EQ(parents, (std::map<std::string, std::string>{
                           {"Top", ""}, {"Middle", top.uuid}, {"Leaf", middle.uuid}}));
    for (const auto& clip : json["clips"]) EXPECT_NE(clip["uuid"], history->uuid);
    EXPECT_TRUE(std::any_of(json["clips"].begin(), json["clips"].end(), [&](const auto& c) {
        return c["uuid"] == store.clip(unnamed)->uuid && c["name"] == "";
    }));
}

TEST_F(StowboxArchiveExchangeTest, AnEmptyStoreExportsEmptyListsButEveryPinboardForEverything) {
    ClipStore& store = makeStore("store");
    store.folder("Alone");
    ASSERT_TRUE(
        StowboxArchive::exportArchive(store, Scope::snippetsAndPinboards, archive(), clock_));
    EXPECT_TRUE(manifestJson()["folders"].empty());
    EXPECT_TRUE(manifestJson()["clips"].empty());
    EXPECT_TRUE(fs::is_directory(archive() / "images"));
    ASSERT_TRUE(StowboxArchive::exportArchive(store, Scope::everything, archive(), clock_));
    EXPECT_EQ(manifestJson()["folders"].size(), 1u);

    const auto imported = StowboxArchive::importArchive(archive(), makeStore("target"), clock_);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported.value(), (StowboxArchive::ImportSummary{0, 0, 1, 0}));
}

TEST_F(StowboxArchiveExchangeTest, ExportFailsWhenTheFolderCannotBeMade) {
    ClipStore& store = makeStore("store");
    writeFile(dir_ / "blocker", "a file where the folder should go");
    const auto exported = StowboxArchive::exportArchive(store, Scope::everything,
                                                        dir_ / "blocker" / "archive", clock_);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().kind, StowboxArchive::ArchiveError::Kind::io);
    EXPECT_FALSE(exported.error().description().empty());
}

TEST_F(StowboxArchiveExchangeTest, PinboardsNestWhateverTheOrderAndStalledOnesGoFlat) {
    ClipStore& store = makeStore("store");
    writeManifest(
        {
            {kUuidB, "Child", kUuidA, std::nullopt},  // listed before its parent
            {kUuidA, "Parent", std::nullopt, "red"},
            {kUuidC, "Orphan", "99999999-9999-4999-8999-999999999999", std::nullopt},
            {kUuidD, "BelowOrphan", kUuidC, std::nullopt},  // the whole subtree goes flat
            {kUuidE, "LoopOne", kUuidF, std::nullopt},
            {kUuidF, "LoopTwo", kUuidE, std::nullopt},
            {kUuidA, "Duplicate", std::nullopt, std::nullopt},  // a second record, same uuid
            {"NOT-A-PROGRAM-UUID", "Odd", std::nullopt, std::nullopt},
        },
        {});
    const auto imported = StowboxArchive::importArchive(archive(), store, clock_);
    ASSERT_TRUE(imported);
    // A uuid of another shape is imported too: sync and export carry such records.
    EXPECT_EQ(imported.value().foldersAdded, 7);
    EXPECT_EQ(pathsByName(store),
              (std::map<std::string, std::string>{{"BelowOrphan", "BelowOrphan"},
                                                  {"Child", "Parent/Child"},
                                                  {"Odd", "Odd"},
                                                  {"LoopOne", "LoopOne"},
                                                  {"LoopTwo", "LoopTwo"},
                                                  {"Orphan", "Orphan"},
                                                  {"Parent", "Parent"}}));
}

TEST_F(StowboxArchiveExchangeTest, AChainListedChildFirstNestsFully) {
    ClipStore& store = makeStore("store");
    std::vector<StowboxArchive::Folder> chain;
    constexpr int kDepth = 60;
    char uuid[40];
    for (int level = kDepth - 1; level >= 0; --level) {
        std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", level);
        std::optional<std::string> parent;
        if (level > 0) {
            char parentUuid[40];
            std::snprintf(parentUuid, sizeof parentUuid, "00000000-0000-4000-8000-%012d",
                          level - 1);
            parent = parentUuid;
        }
        chain.push_back({uuid, "L" + std::to_string(level), parent, std::nullopt});
    }
    writeManifest(chain, {});
    const auto imported = StowboxArchive::importArchive(archive(), store, clock_);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported.value().foldersAdded, kDepth);
    const auto paths = pathsByName(store);
    EXPECT_EQ(std::count(paths.at("L59").begin(), paths.at("L59").end(), '/'), kDepth - 1);
}

TEST_F(StowboxArchiveExchangeTest, ExistingPinboardsAreKeptOrRevived) {
    ClipStore& store = makeStore("store");
    store.applyRemoteFolder({.uuid = kUuidA, .name = "Mine", .modifiedAt = clock_.now()});
    const auto mine = store.anyFolder(kUuidA)->folder;
    store.setFolderColor(mine.id, "blue");
    store.applyRemoteFolder({.uuid = kUuidB, .name = "Deleted here", .modifiedAt = clock_.now()});
    store.deleteFolder(store.anyFolder(kUuidB)->folder.id);
    clock_.advance(5);

    StowboxArchive::Clip inMine = textRecord(kUuidC, "goes into mine");
    inMine.folderUuid = kUuidA;
    writeManifest({{kUuidA, "Theirs", std::nullopt, "red"}, {kUuidB, "Revived", kUuidA, "pink"}},
                  {inMine});
    const auto imported = StowboxArchive::importArchive(archive(), store, clock_);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported.value(), (StowboxArchive::ImportSummary{1, 0, 1, 0}));

    const auto kept = store.anyFolder(kUuidA)->folder;
    EXPECT_EQ(kept.name, "Mine");
    EXPECT_EQ(store.folder("Mine").color, "blue");
    const auto revived = store.anyFolder(kUuidB);
    EXPECT_FALSE(revived->deleted);
    EXPECT_EQ(revived->folder.name, "Revived");
    EXPECT_EQ(revived->folder.parentId, kept.id);
    EXPECT_EQ(store.folder("Mine/Revived").color, "pink");
    EXPECT_EQ(store.clipByUuid(kUuidC)->folderId, kept.id);
}

TEST_F(StowboxArchiveExchangeTest, ClipRecordsFollowTheImportRules) {
    ClipStore& store = makeStore("store");
    const auto deletedHere = store.insert("deleted here", ClipKind::text);
    store.deleteClip(deletedHere->id);
    writeFile(archive() / "images" / "ok.png", "png");
    writeFile(archive() / "images" / "noext", "bytes");
    writeFile(dir_ / "outside.png", "secret");
    fs::create_symlink(dir_ / "outside.png", archive() / "images" / "link.png");

    std::vector<StowboxArchive::Clip> clips;
    const auto add = [&](StowboxArchive::Clip clip) { clips.push_back(std::move(clip)); };
    StowboxArchive::Clip clip = textRecord(deletedHere->uuid, "from archive");
    add(clip);
    clip = textRecord("10000000-0000-4000-8000-000000000001", "file");
    clip.kind = "file";
    add(clip);
    clip = textRecord("10000000-0000-4000-8000-000000000002", "unknown");
    clip.kind = "video";
    add(clip);
    clip = textRecord("10000000-0000-4000-8000-000000000003", "no such pinboard");
    clip.folderUuid = kUuidA;
    clip.keyword = "";
    add(clip);
    const auto withImage = [&](const char* uuid, std::string image) {
        StowboxArchive::Clip c = textRecord(uuid, "image");
        c.kind = "image";
        c.image = std::move(image);
        return c;
    };
    add(withImage("20000000-0000-4000-8000-000000000001", "images/ok.png"));
    add(withImage("20000000-0000-4000-8000-000000000002", "images/missing.png"));
    add(withImage("20000000-0000-4000-8000-000000000003", "../outside.png"));
    add(withImage("20000000-0000-4000-8000-000000000004", (dir_ / "outside.png").string()));
    add(withImage("20000000-0000-4000-8000-000000000005", "images/link.png"));
    add(withImage("20000000-0000-4000-8000-000000000006", "images/../images/noext"));
    add(textRecord("UPPER0000-0000-4000-8000-000000000001", "odd uuid"));
    add(withImage("../../escape", "images/ok.png"));
    add(textRecord("", "no uuid"));
    writeManifest({}, clips);

    const auto imported = StowboxArchive::importArchive(archive(), store, clock_);
    ASSERT_TRUE(imported);
    // Added: the seven of the program's shape and the two of another; skipped as present: the
    // clip deleted here; left out: the file reference, the unknown kind and the uuid-less one.
    EXPECT_EQ(imported.value(), (StowboxArchive::ImportSummary{9, 1, 0, 3, 3}));

    const auto stillDeleted = store.clipByUuid(deletedHere->uuid);
    EXPECT_TRUE(stillDeleted->deleted);
    EXPECT_EQ(stillDeleted->text, "deleted here");
    EXPECT_FALSE(store.clipByUuid("10000000-0000-4000-8000-000000000001"));
    EXPECT_FALSE(store.clipByUuid("10000000-0000-4000-8000-000000000002"));
    const auto unfiled = store.clipByUuid("10000000-0000-4000-8000-000000000003");
    EXPECT_EQ(unfiled->folderId, std::nullopt);
    EXPECT_EQ(unfiled->keyword, std::nullopt);
    EXPECT_TRUE(unfiled->tags.empty());
    EXPECT_EQ(
        *store.clipByUuid("20000000-0000-4000-8000-000000000001")->imagePath,
        (store.imagesDirectory() / "import-20000000-0000-4000-8000-000000000001.png").string());
    for (const char* uuid :
         {"20000000-0000-4000-8000-000000000002", "20000000-0000-4000-8000-000000000003",
          "20000000-0000-4000-8000-000000000004", "20000000-0000-4000-8000-000000000005"}) {
        SCOPED_TRACE(uuid);
        EXPECT_FALSE(store.clipByUuid(uuid)->imagePath);
    }
    EXPECT_EQ(*store.clipByUuid("20000000-0000-4000-8000-000000000006")->imagePath,
              (store.imagesDirectory() / "import-20000000-0000-4000-8000-000000000006.").string());
    // Records of another uuid shape survive an import; their image files get names of the
    // program's own shape, never one made from the outside uuid.
    EXPECT_EQ(store.clipByUuid("UPPER0000-0000-4000-8000-000000000001")->text, "odd uuid");
    const auto odd = store.clipByUuid("../../escape");
    ASSERT_TRUE(odd);
    ASSERT_TRUE(odd->imagePath);
    const fs::path oddImage(*odd->imagePath);
    EXPECT_EQ(oddImage.parent_path(), store.imagesDirectory());
    EXPECT_TRUE(fs::exists(oddImage));
    const std::string stem = oddImage.stem().string();
    ASSERT_EQ(stem.rfind("import-", 0), 0u);
    EXPECT_TRUE(base::isProgramMadeIdentity(stem.substr(7)));
    EXPECT_FALSE(fs::exists(dir_ / "escape.png"));
}

TEST_F(StowboxArchiveExchangeTest, ManifestErrorsWriteNothing) {
    ClipStore& store = makeStore("store");
    writeFile(
        archive() / "manifest.json",
        "{\"format\": \"quorvel-export\", \"version\": 2, \"exportedAt\": 0, \"scope\": \"x\","
        " \"folders\": [{\"uuid\": \"" +
            std::string(kUuidA) +
            "\", \"name\": \"N\"}],"
            " \"clips\": []}");
    const auto imported = StowboxArchive::importArchive(archive(), store, clock_);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error(), StowboxArchive::ArchiveError::unsupportedVersion(2));
    EXPECT_TRUE(store.folders().empty());
}

}  // namespace
}  // namespace core
