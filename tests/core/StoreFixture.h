#pragma once
// A ClipStore over a fresh temporary folder and a FakeClock, with its change notifications and
// its standard-output lines recorded, plus a second SQLite connection for looking at (and
// preparing) the database file behind the store's back.

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"

namespace core::testing {

namespace fs = std::filesystem;

// Opens its own connection for each call, so the file is seen as the store left it.
class RawDatabase {
public:
    explicit RawDatabase(fs::path file) : file_(std::move(file)) {}

    void exec(const std::string& sql) const {
        sqlite3* db = open();
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        const std::string error = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << error;
    }
    // The first column of the first row as text ("" for no row or NULL).
    std::string text(const std::string& sql) const {
        sqlite3* db = open();
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }
    int64_t integer(const std::string& sql) const {
        const std::string value = text(sql);
        return value.empty() ? -1 : std::stoll(value);
    }
    double real(const std::string& sql) const {
        const std::string value = text(sql);
        return value.empty() ? -1 : std::stod(value);
    }

private:
    sqlite3* open() const {
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        return db;
    }
    fs::path file_;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-store-XXXXXX";
        root = fs::path(mkdtemp(pattern));
        directory = root;
        base::setOutSink([this](std::string_view line) {
            std::lock_guard lock(outMutex);
            outLines.emplace_back(line);
        });
    }
    void TearDown() override {
        close();
        base::setOutSink(nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);  // tests may point `directory` below it
    }

    ClipStore& open() {
        close();
        store = std::make_unique<ClipStore>(directory, clock);
        token = base::NotificationCenter::defaultCenter().addObserver(
            ClipStore::didChangeNotification, store.get(), nullptr,
            [this](const base::Notification& note) {
                std::lock_guard lock(outMutex);
                remoteMarks.push_back(note.boolean("remote").value_or(false));
            });
        return *store;
    }
    void close() {
        if (token) base::NotificationCenter::defaultCenter().removeObserver(token);
        token = 0;
        store.reset();
    }

    // Notifications since the last call.
    int takePosts() {
        std::lock_guard lock(outMutex);
        const int n = static_cast<int>(remoteMarks.size());
        remoteMarks.clear();
        return n;
    }
    std::vector<std::string> takeOut() {
        std::lock_guard lock(outMutex);
        return std::exchange(outLines, {});
    }

    RawDatabase raw() const { return RawDatabase(directory / "quorvel.db"); }

    fs::path writeImage(const std::string& name, const std::string& bytes = "PNG") const {
        const fs::path path = directory / "images" / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path root;
    fs::path directory;
    base::FakeClock clock{1'700'000'000.25};
    std::unique_ptr<ClipStore> store;
    base::NotificationCenter::Token token = 0;
    std::mutex outMutex;
    std::vector<std::string> outLines;
    std::vector<bool> remoteMarks;
};

inline std::vector<std::string> texts(const std::vector<ClipItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.text);
    return result;
}

}  // namespace core::testing
