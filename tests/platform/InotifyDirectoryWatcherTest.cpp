#include "platform/x11/InotifyDirectoryWatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fake/FakeDirectoryWatcher.h"
#include "tests/support/ResultMatchers.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("quorvel-inotify-" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

struct InotifyTest : ::testing::Test {
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    Folder folder;
    platform::x11::InotifyDirectoryWatcher watcher;
    int calls = 0;

    void startWatching() {
        ASSERT_OK(watcher.start(folder.path.string(), [this] { ++calls; }));
    }
};

TEST_F(InotifyTest, FileWrittenSlowlyIsBeingWrittenUntilClosed) {
    startWatching();
    const fs::path file = folder.path / "shot.png";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The create announces the entry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 30000));
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isBeingWritten("shot.png"); }, 30000));
    ASSERT_EQ(::write(fd, "def", 3), 3);
    QTest::qWait(50);
    // Writes alone never call the handler.
    EXPECT_EQ(calls, 1);
    ::close(fd);
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 2; }, 30000));
    EXPECT_FALSE(watcher.isBeingWritten("shot.png"));

    // A file moved in is complete at once.
    const fs::path outside =
        folder.path.parent_path() / ("quorvel-outside-" + std::to_string(::getpid()));
    std::ofstream(outside) << "x";
    fs::rename(outside, folder.path / "moved.png");
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 3; }, 30000));
    EXPECT_FALSE(watcher.isBeingWritten("moved.png"));
}

TEST_F(InotifyTest, StopEndsTheCallsAndAMissingFolderFails) {
    startWatching();
    watcher.stop();
    EXPECT_FALSE(watcher.isWatching());
    std::ofstream(folder.path / "after-stop.png") << "x";
    QTest::qWait(100);
    EXPECT_EQ(calls, 0);

    const auto missing = watcher.start((folder.path / "missing").string(), [] {});
    EXPECT_THAT(missing, testsupport::HasErrorCode(base::ErrorCode::notFound));
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_NE(missing.error().message.find("missing"), std::string::npos);

    // A handler that stops the watch from inside its own call.
    ASSERT_OK(watcher.start(folder.path.string(), [this] {
        ++calls;
        watcher.stop();
    }));
    std::ofstream(folder.path / "one.png") << "x";
    EXPECT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 30000));
    std::ofstream(folder.path / "two.png") << "x";
    QTest::qWait(100);
    EXPECT_EQ(calls, 1);
}

TEST(FakeDirectoryWatcher, FailsLikeTheRealOne) {
    platform::fake::FakeDirectoryWatcher fake;
    EXPECT_THAT(fake.start("/nonexistent/folder", [] {}),
                testsupport::HasErrorCode(base::ErrorCode::notFound));
    EXPECT_FALSE(fake.fire());
    Folder folder;
    int calls = 0;
    ASSERT_OK(fake.start(folder.path.string(), [&] { ++calls; }));
    EXPECT_TRUE(fake.fire());
    fake.stop();
    EXPECT_FALSE(fake.fire());
    EXPECT_EQ(calls, 1);
}

}  // namespace
