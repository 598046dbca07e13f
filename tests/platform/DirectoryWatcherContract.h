#pragma once
// What every DirectoryWatcher does, run against the fake and the inotify backend so that the
// fake stays honest. A "world" plays the programs that write into the folder: the fake's world
// writes the files and announces them itself, the inotify world only writes them.
// `runUntil(done)` lets the event loop run until `done()` holds (with a generous limit);
// `settle()` lets events in flight arrive.

#include <filesystem>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/DirectoryWatcher.h"
#include "tests/support/ResultMatchers.h"

namespace contract {

struct DirectoryWatcherWorld {
    virtual ~DirectoryWatcherWorld() = default;
    virtual platform::DirectoryWatcher& watcher() = 0;
    // An existing, empty folder to watch.
    virtual std::filesystem::path folder() = 0;
    // A program writes a whole file into the folder and closes it.
    virtual void writeFile(const std::string& name) = 0;
    // A program creates the file and writes part of it, keeping it open...
    virtual void beginWriting(const std::string& name) = 0;
    // ... and then writes the rest and closes it.
    virtual void finishWriting(const std::string& name) = 0;
    virtual void runUntil(const std::function<bool()>& done) = 0;
    virtual void settle() = 0;
};

inline void expectDirectoryWatcherContract(DirectoryWatcherWorld& world) {
    using base::ErrorCode;
    using testsupport::HasErrorCode;
    platform::DirectoryWatcher& watcher = world.watcher();
    const std::filesystem::path folder = world.folder();
    int calls = 0;

    // A folder that is missing, or a file in its place, cannot be watched.
    const auto missing = watcher.start((folder / "missing").string(), [&] { ++calls; });
    EXPECT_THAT(missing, HasErrorCode(ErrorCode::notFound));
    if (!missing) {
        EXPECT_THAT(missing.error().message, ::testing::HasSubstr("missing"));
    }
    EXPECT_FALSE(watcher.isWatching());
    world.writeFile("plain-file");
    EXPECT_THAT(watcher.start((folder / "plain-file").string(), [&] { ++calls; }),
                HasErrorCode(ErrorCode::notFound));
    EXPECT_FALSE(watcher.isWatching());

    // A new file calls the handler, never from inside start().
    ASSERT_OK(watcher.start(folder.string(), [&] { ++calls; }));
    EXPECT_TRUE(watcher.isWatching());
    EXPECT_EQ(calls, 0);
    world.writeFile("one.png");
    world.runUntil([&] { return calls >= 1; });
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(watcher.isBeingWritten("one.png"));

    // A file still being written says so until it is closed, which calls the handler again.
    world.beginWriting("slow.png");
    world.runUntil([&] { return watcher.isBeingWritten("slow.png"); });
    EXPECT_TRUE(watcher.isBeingWritten("slow.png"));
    const int beforeClose = calls;
    world.finishWriting("slow.png");
    world.runUntil([&] { return calls > beforeClose && !watcher.isBeingWritten("slow.png"); });
    EXPECT_GT(calls, beforeClose);
    EXPECT_FALSE(watcher.isBeingWritten("slow.png"));

    // After stop() no call follows; a handler may stop the watch from inside its own call.
    watcher.stop();
    EXPECT_FALSE(watcher.isWatching());
    const int afterStop = calls;
    world.writeFile("after-stop.png");
    world.settle();
    EXPECT_EQ(calls, afterStop);
    watcher.stop();  // safe when not watching

    ASSERT_OK(watcher.start(folder.string(), [&] {
        ++calls;
        watcher.stop();
    }));
    world.writeFile("stops.png");
    world.runUntil([&] { return calls == afterStop + 1; });
    world.writeFile("ignored.png");
    world.settle();
    EXPECT_EQ(calls, afterStop + 1);
    EXPECT_FALSE(watcher.isWatching());
}

}  // namespace contract
