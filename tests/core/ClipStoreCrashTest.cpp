// The store under SIGKILL: a child process inserts image clips and deletes some as fast as it
// can and is killed at a random moment, several rounds over one data folder. After each round the
// file is intact, the full-text index agrees with the table, every change the child reported as
// committed is there, and no live clip has lost its image file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/Clock.h"
#include "core/ClipStore.h"
#include "tests/core/ExchangeFixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the child until it is killed `afterMs` after its first committed change (a loaded machine
// or a sanitizer can take long to start it); returns what it printed.
std::string runAndKill(const fs::path& folder, int afterMs) {
    int out[2];
    if (::pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string path = QUORVEL_CRASH_CHILD;
    const std::string dir = folder.string();
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(dir.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return {};
    }
    std::string printed;
    std::atomic<bool> started{false};
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            printed.append(buffer, static_cast<std::size_t>(got));
            started = true;
        }
    });
    for (int waited = 0; !started && waited < 30000; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    reader.join();
    ::close(out[0]);
    return printed;
}

std::string pragma(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const unsigned char* text = sqlite3_column_text(statement, 0))
            result = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    return result;
}

TEST(ClipStoreCrashTest, KilledMidWriteLosesNothingCommittedAndNoImage) {
    exchange_testing::TempDir dir;
    const fs::path folder = dir.path() / "data";
    std::mt19937 random(20261219);
    std::map<int64_t, bool> committed;  // id -> live
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::istringstream lines(runAndKill(folder, 150 + static_cast<int>(random() % 350)));
        std::string verb;
        int64_t id = 0;
        int changes = 0;
        while (lines >> verb >> id) {
            committed[id] = verb == "ins";
            ++changes;
        }
        EXPECT_GT(changes, 0) << "the child made no change before it was killed";

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "quorvel.db").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(pragma(db, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO clips_fts(clips_fts) VALUES('integrity-check')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);

        base::FakeClock clock;
        core::ClipStore store(folder, clock);
        // The kill can fall between a delete's commit and its report: at most that one clip
        // reported live may be deleted.
        int unreportedDeletes = 0;
        for (auto& [clipId, live] : committed) {
            const auto clip = store.clip(clipId);
            if (live) {
                ASSERT_TRUE(clip.has_value()) << "committed clip " << clipId << " is gone";
                if (clip->deleted) {
                    ++unreportedDeletes;
                    live = false;
                }
            } else if (clip) {
                EXPECT_TRUE(clip->deleted) << "deleted clip " << clipId << " is live again";
            }
        }
        EXPECT_LE(unreportedDeletes, 1) << "committed clips were deleted";
        for (const core::ClipItem& clip : store.fetchHistory(100000)) {
            if (!clip.imagePath) continue;
            EXPECT_TRUE(fs::exists(*clip.imagePath))
                << "live clip " << clip.id << " lost its image " << *clip.imagePath;
        }
    }
}

}  // namespace
