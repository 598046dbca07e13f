// Nothing lost when a write fails: image files of clean-ups that could not mark their rows,
// files that no row names, a second connection holding the lock, and a data folder that
// cannot be written.
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "StoreFixture.h"

namespace core::testing {
namespace {

class ClipStoreDurabilityTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        open();
    }
    int64_t addImage(const std::string& name) {
        clock.advance(1);
        const auto path = writeImage(name);
        const auto item = store->insert("", ClipKind::image, {.imagePath = path.string()});

        return item ? item->id : 0;
    }
    static void age(const fs::path& file, std::chrono::seconds by) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - by);
    }
};

// A clean-up whose row update fails (here a trigger refuses it, as a locked or full database
// would) leaves every live image clip with its file.
TEST_F(ClipStoreDurabilityTest, FailedClearAndPruningKeepEveryImage) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(addImage("clip" + std::to_string(i) + ".png"));
    clock.advance(3 * 86400.0);
    raw().exec(
        "CREATE TRIGGER refuse BEFORE UPDATE OF deleted ON clips BEGIN SELECT RAISE(ABORT, "
        "'no'); END;");
    store->clearUnpinned();
    store->enforceAgeRetention(1);
    for (int64_t id : ids) {
        const auto clip = store->clip(id);
        ASSERT_TRUE(clip);
        EXPECT_FALSE(clip->deleted);
        EXPECT_TRUE(fs::exists(*clip->imagePath)) << *clip->imagePath;
    }
    // Once the rows can be written, both go through and remove the files.
    raw().exec("DROP TRIGGER refuse;");
    store->enforceAgeRetention(1);
    for (int64_t id : ids) {
        EXPECT_TRUE(store->clip(id)->deleted);
        EXPECT_FALSE(fs::exists(directory / "images" / ("clip" + std::to_string(id - 1) + ".png")));
    }
    EXPECT_TRUE(fs::is_empty(directory / "images" / ".trash"));
}

// At opening, image files that no row names and that are older than a minute go; a named
// file, a young one (a capture on its way in) and the trash folder stay.
TEST_F(ClipStoreDurabilityTest, OrphanedImagesAreRemovedAtOpen) {
    const int64_t live = addImage("live.png");
    const int64_t deleted = addImage("deleted.png");
    store->deleteClip(deleted);
    store->restore(deleted);
    const fs::path orphan = writeImage("orphan.png");
    const fs::path young = writeImage("young.png");
    const fs::path part = writeImage(".sync-abc.part");
    for (const auto& file : {orphan, part, fs::path(*store->clip(live)->imagePath),
                             fs::path(*store->clip(deleted)->imagePath)})
        age(file, std::chrono::minutes(2));
    age(young, std::chrono::seconds(10));
    open();
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_FALSE(fs::exists(part));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_TRUE(fs::exists(*store->clip(live)->imagePath));
    EXPECT_TRUE(fs::exists(*store->clip(deleted)->imagePath));
    EXPECT_TRUE(fs::is_directory(directory / "images" / ".trash"));
}

// A write while another connection holds the write lock waits for it.
TEST_F(ClipStoreDurabilityTest, SecondConnectionIsWaitedFor) {
    const int64_t id = addImage("a.png");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store->databaseURL().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    });
    store->deleteClip(id);
    const auto inserted = store->insert("after the lock", ClipKind::text);
    release.join();
    sqlite3_close(other);
    EXPECT_TRUE(store->clip(id)->deleted);
    EXPECT_TRUE(inserted);
    EXPECT_TRUE(takeOut().empty());
}

// An insert whose row cannot be written removes the image file the capture wrote for it, but
// never a file outside the images folder.
TEST_F(ClipStoreDurabilityTest, FailedInsertRemovesItsImage) {
    raw().exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON clips BEGIN SELECT RAISE(ABORT, 'no'); END;");
    const fs::path inside = writeImage("capture.png");
    const fs::path outside = root / "elsewhere.png";
    std::ofstream(outside) << "PNG";
    EXPECT_FALSE(store->insert("", ClipKind::image, {.imagePath = inside.string()}));
    EXPECT_FALSE(store->insert("", ClipKind::file, {.imagePath = outside.string()}));
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_TRUE(fs::exists(outside));
}

// A data folder that cannot be written opens with its history readable, untouched, and one
// plain sentence saying so.
TEST_F(ClipStoreDurabilityTest, UnwritableFolderIsReportedOnceAndLeftAsItIs) {
    close();
    directory = root / "data";
    fs::create_directories(directory);
    const bool root_user = ::geteuid() == 0;
    if (root_user && ::mount("none", directory.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "no file system to make read-only here";
    open();
    store->insert("kept from before", ClipKind::text);
    close();
    takeOut();
    auto bytes = [&] {
        std::ifstream file(directory / "quorvel.db", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    if (root_user) {
        ASSERT_EQ(::mount("none", directory.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    } else {
        fs::permissions(directory / "quorvel.db", fs::perms::owner_read);
        fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    }
    open();
    const auto problem = store->openProblem();
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(directory.string()), std::string::npos) << *problem;
    const auto lines = takeOut();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.front(), *problem);
    EXPECT_EQ(texts(store->fetchHistory(10)), std::vector<std::string>{"kept from before"});
    close();
    EXPECT_EQ(bytes(), before);
    if (root_user) {
        ::umount(directory.c_str());
    } else {
        fs::permissions(directory, fs::perms::owner_all);
        fs::permissions(directory / "quorvel.db", fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace
}  // namespace core::testing
