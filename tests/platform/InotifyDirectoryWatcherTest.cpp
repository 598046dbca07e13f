#include "platform/x11/InotifyDirectoryWatcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/fake/FakeDirectoryWatcher.h"
#include "tests/platform/DirectoryWatcherContract.h"
#include "tests/support/ResultMatchers.h"
#include "tests/support/Wait.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    static inline int count = 0;
    fs::path path = fs::temp_directory_path() / ("quorvel-inotify-" + std::to_string(::getpid()) +
                                                 "-" + std::to_string(++count));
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

// Files written for real; the fake hears of them from the world, inotify from the kernel.
struct FileWorld : contract::DirectoryWatcherWorld {
    Folder dir;
    std::map<std::string, int> open;

    ~FileWorld() override {
        for (auto& [name, fd] : open) ::close(fd);
    }
    fs::path folder() override { return dir.path; }
    void writeFile(const std::string& name) override {
        std::ofstream(dir.path / name) << "content";
        announce(name);
    }
    void beginWriting(const std::string& name) override {
        const int fd = ::open((dir.path / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "part", 4), 4);
        open[name] = fd;
        announce(name);
    }
    void finishWriting(const std::string& name) override {
        ASSERT_EQ(::write(open[name], "rest", 4), 4);
        ::close(open[name]);
        open.erase(name);
        announce(name);
    }
    void runUntil(const std::function<bool()>& done) override {
        testsupport::waitUntil(done, "the contract's condition");
    }
    void settle() override { testsupport::settle(std::chrono::milliseconds(200)); }
    virtual void announce(const std::string& name) = 0;
};

struct InotifyWorld : FileWorld {
    platform::x11::InotifyDirectoryWatcher inotify;
    platform::DirectoryWatcher& watcher() override { return inotify; }
    void announce(const std::string&) override {}
};

struct FakeWorld : FileWorld {
    platform::fake::FakeDirectoryWatcher fake;
    platform::DirectoryWatcher& watcher() override { return fake; }
    void announce(const std::string& name) override {
        fake.setBeingWritten(name, open.count(name) > 0);
        fake.fire();
    }
};

TEST_F(InotifyTest, KeepsTheDirectoryWatcherContract) {
    InotifyWorld world;
    contract::expectDirectoryWatcherContract(world);
}

TEST(FakeDirectoryWatcher, KeepsTheDirectoryWatcherContract) {
    FakeWorld world;
    contract::expectDirectoryWatcherContract(world);
}

}  // namespace
