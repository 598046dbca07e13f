// What the server hands us is outside input: documents of the wrong shape, ids that are no
// uuid of ours (or a path), pinboards that are each other's parent, images too large, broken
// JSON. Each ends with a status line, a log line that shows none of the content, the rest of
// the feed applied, nothing lost here and nothing written outside the data folder.
#include <gtest/gtest.h>

#include "base/Log.h"
#include "tests/app/sync/SyncDevices.h"

namespace app::testing {
namespace {

using syncing::MemoryServer;

constexpr const char* kGood = "44444444-4444-4444-8444-444444444444";
constexpr const char* kBad = "55555555-5555-4555-8555-555555555555";
constexpr const char* kOther = "66666666-6666-4666-8666-666666666666";
// Every bad document carries this text; no log line may show it.
constexpr const char* kMarker = "CONTENT-MARKER";

std::string clipBody(const std::string& text, const std::string& extra = "") {
    return R"({"recordType":"Clip","fields":{"text":{"t":"string","v":")" + text +
           R"("},"modifiedAt":{"t":"date","v":1700000100})" + extra + "}}";
}

struct BadCase {
    std::string name;
    std::string id;
    std::string body;
    int skipped = 1;  // 0: applied with the fields that could be read
    std::optional<std::vector<uint8_t>> image = std::nullopt;
    std::optional<int64_t> announcedLength = std::nullopt;
    std::function<void(Device&)> check = nullptr;
};

class BadServerInput : public ::testing::TestWithParam<BadCase> {
protected:
    void SetUp() override {
        base::setLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
        device = std::make_unique<Device>("a", root.path(), server);
        device->store->insert("mine, before", core::ClipKind::text);
        device->start();
        device->sync();
    }
    void TearDown() override {
        device.reset();
        base::setLogSink(nullptr);
    }

    TempRoot root;
    std::shared_ptr<MemoryServer> server = MemoryServer::create();
    std::unique_ptr<Device> device;
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_P(BadServerInput, IsReportedWithoutContentAndTheRestSyncs) {
    const BadCase& row = GetParam();
    server->inject("alice", row.id, row.body, row.image, row.announcedLength);
    server->inject("alice", kGood, clipBody("good record"));
    device->clock.advance(10);
    device->sync();

    EXPECT_NE(device->find("good record"), nullptr);
    EXPECT_NE(device->find("mine, before"), nullptr);
    if (row.skipped > 0) {
        EXPECT_EQ(device->status(),
                  "Sync skipped " + std::to_string(row.skipped) + " bad records from the server");
    } else {
        EXPECT_EQ(device->status().rfind("Synced ", 0), 0u) << device->status();
    }
    if (row.check) row.check(*device);
    {
        std::lock_guard lock(mutex);
        for (const auto& line : lines) EXPECT_EQ(line.find(kMarker), std::string::npos) << line;
    }
    // Only the device's own folder holds files.
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        const auto relative = fs::relative(entry.path(), root.path()).string();
        EXPECT_EQ(relative.rfind("a", 0), 0u) << relative;
        EXPECT_EQ(relative.find("etc"), std::string::npos) << relative;
    }
    // The feed moved past it: the next pass is clean.
    device->sync();
    EXPECT_EQ(device->status().rfind("Synced ", 0), 0u) << device->status();
}

std::vector<BadCase> badCases() {
    const std::string marker = kMarker;
    return {
        {"BrokenJson", kBad, "{\"recordType\":\"Clip\",\"fields\":{" + marker},
        {"NotAnObject", kBad, "[\"" + marker + "\"]"},
        {"NoRecordType", kBad, R"({"fields":{"text":{"t":"string","v":")" + marker + "\"}}}"},
        {"FieldsNotAnObject", kBad, R"({"recordType":"Clip","fields":[")" + marker + "\"]}"},
        {"PathId", "../../etc/" + marker, clipBody(marker)},
        // The server's own documents are skipped without a word.
        {"DesignDocument", "_design/" + marker, clipBody(marker), 0},
        {"UpperCaseUuid", "77777777-7777-4777-8777-77777777777A", clipBody(marker)},
        {"EmptyId", "", clipBody(marker)},
        {"HugeImageAnnounced", kBad, clipBody(marker, R"(,"kind":{"t":"string","v":"image"})"), 1,
         std::vector<uint8_t>{'P', 'N', 'G'}, int64_t(300) * 1024 * 1024},
        {"ImageLengthNegative", kBad, clipBody(marker), 1, std::vector<uint8_t>{'P'}, int64_t(-5)},
        {"WrongTypes", kBad,
         R"({"recordType":"Clip","fields":{"text":{"t":"int64","v":")" + marker +
             R"("},"pinned":{"t":"int64","v":2},"kind":{"t":"string","v":"weird"},)"
             R"("modifiedAt":{"t":"date","v":1e300},"tags":{"t":"string","v":7},)"
             R"("name":{"t":"bogus","v":"x"},"folderUuid":{"t":"string","v":"../../etc"}}})",
         0, std::nullopt, std::nullopt,
         [](Device& d) {
             const auto clip = d.store->clipByUuid(kBad);
             ASSERT_TRUE(clip.has_value());
             EXPECT_EQ(clip->text, "");
             EXPECT_FALSE(clip->pinned);
             EXPECT_EQ(clip->kind, core::ClipKind::text);
             EXPECT_FALSE(clip->isSnippet());
             EXPECT_FALSE(clip->folderId.has_value());
             EXPECT_LT(clip->modifiedAt, 1e11);
         }},
        {"ThirdRecordType", kBad, R"({"recordType":"Widget","fields":{}})", 0, std::nullopt,
         std::nullopt,
         [](Device& d) {
             EXPECT_FALSE(d.store->clipByUuid(kBad).has_value());
             EXPECT_TRUE(d.store->syncRecordData(kBad).has_value());
         }},
        {"PinboardLoop", kBad,
         R"({"recordType":"Folder","fields":{"name":{"t":"string","v":"Loop A"},)"
         R"("parentUuid":{"t":"string","v":"66666666-6666-4666-8666-666666666666"},)"
         R"("modifiedAt":{"t":"date","v":1700000100}}})",
         0, std::nullopt, std::nullopt,
         [](Device& d) {
             // Its parent is not here (yet): it waits at the top level.
             const auto folder = d.store->anyFolder(kBad);
             ASSERT_TRUE(folder.has_value());
             EXPECT_FALSE(folder->folder.parentId.has_value());
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Each, BadServerInput, ::testing::ValuesIn(badCases()),
                         [](const auto& row) { return row.param.name; });

// Two pinboards that name each other as parent, in one fetch and across two: both arrive, the
// tree has no loop, and every walk up it ends.
TEST(BadServerInputLoops, PinboardsThatAreEachOthersParentEndAsATree) {
    TempRoot root;
    auto server = MemoryServer::create();
    Device device("a", root.path(), server);
    device.start();
    const auto folder = [](const std::string& name, const std::string& parent, int at) {
        return R"({"recordType":"Folder","fields":{"name":{"t":"string","v":")" + name +
               R"("},"parentUuid":{"t":"string","v":")" + parent +
               R"("},"modifiedAt":{"t":"date","v":)" + std::to_string(1700000100 + at) + "}}}";
    };
    server->inject("alice", kBad, folder("Loop A", kOther, 0));
    device.sync();
    server->inject("alice", kOther, folder("Loop B", kBad, 1));
    server->inject(
        "alice", kGood,
        clipBody("filed in the loop",
                 R"(,"folderUuid":{"t":"string","v":"55555555-5555-4555-8555-555555555555"})"));
    device.sync();
    const auto folders = device.store->folders();
    ASSERT_EQ(folders.size(), 2u);
    for (const auto& f : folders) EXPECT_FALSE(device.store->path(f).empty());
    int topLevel = 0;
    for (const auto& f : folders) topLevel += f.parentId ? 0 : 1;
    EXPECT_EQ(topLevel, 1);
    EXPECT_NE(device.find("filed in the loop"), nullptr);
    EXPECT_EQ(device.status().rfind("Synced ", 0), 0u) << device.status();
}

}  // namespace
}  // namespace app::testing
