// The self-test's output over a real store in a temporary folder: the fifteen lines, the
// summary, the failure count, and the lines it leaves out when the store cannot insert.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "base/Clock.h"
#include "base/Log.h"
#include "core/ClipStore.h"
#include "core/SecretDetector.h"
#include "core/SelfTest.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const std::vector<std::string> kNames = {
    "placeholder {date format}",
    "placeholder pipes",
    "placeholder {uuid}",
    "unknown placeholder passthrough",
    "placeholder date offset",
    "OTP detected",
    "Visa test number detected (Luhn)",
    "Luhn-invalid number ignored",
    "normal text ignored",
    "phone-ish long digits ignored",
    "store insert",
    "FTS prefix search finds it",
    "snippet promotion + keyword lookup",
    "delete",
    "expired secret swept",
};

class SelfTestTest : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("quorvel-selftest-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        SecretDetector::autoExpiryEnabled = true;
        base::setOutSink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    void TearDown() override {
        base::setOutSink(nullptr);
        SecretDetector::autoExpiryEnabled = true;
        store_.reset();
        fs::remove_all(directory_);
    }

    ClipStore& store() {
        if (!store_) store_ = std::make_unique<ClipStore>(directory_, clock_);
        return *store_;
    }
    void execRaw(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((directory_ / "quorvel.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }
    std::vector<std::string> passLines(const std::vector<std::string>& names) const {
        std::vector<std::string> result;
        for (const auto& name : names) result.push_back("PASS " + name);
        return result;
    }

    fs::path directory_;
    base::SystemClock clock_;
    std::unique_ptr<ClipStore> store_;
    std::vector<std::string> lines_;
};

TEST_F(SelfTestTest, EveryCheckPassesOnAWorkingProgram) {
    EXPECT_EQ(runSelfTestChecks(store(), clock_), 0);
    std::vector<std::string> expected = passLines(kNames);
    expected.push_back("");
    expected.push_back("All self-tests passed.");
    EXPECT_THAT(lines_, ElementsAreArray(expected));

    // What the run leaves behind: the clip of the insert check as a deleted snippet, nothing
    // live of its own.
    for (const ClipItem& item : store().fetchHistory(50)) {
        EXPECT_NE(item.sourceApp, std::optional<std::string>("SelfTest"));
    }
    EXPECT_FALSE(store().snippetForKeyword(":st").has_value());
}

// The year is counted in the calendar and read in the digits the user's locale writes dates
// with (Persian: solar hijri years in Persian digits; Egyptian Arabic: Arabic-Indic digits).
TEST_F(SelfTestTest, LocalesWithTheirOwnDigitsAndCalendarsPass) {
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    for (const char* locale : {"fa_IR.UTF-8", "ar_EG.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8"}) {
        ::setenv("LC_ALL", locale, 1);
        lines_.clear();
        EXPECT_EQ(runSelfTestChecks(store(), clock_), 0) << locale;
        EXPECT_EQ(lines_.back(), "All self-tests passed.") << locale;
    }
    if (old) {
        ::setenv("LC_ALL", saved.c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
}

TEST_F(SelfTestTest, SecretExpiryOffFailsTheTwoDetectionChecks) {
    SecretDetector::autoExpiryEnabled = false;
    EXPECT_EQ(runSelfTestChecks(store(), clock_), 2);
    ASSERT_EQ(lines_.size(), 17u);
    // A failed secret check shows its name alone, without a detail.
    EXPECT_EQ(lines_[5], "FAIL OTP detected");
    EXPECT_EQ(lines_[6], "FAIL Visa test number detected (Luhn)");
    EXPECT_EQ(lines_[15], "");
    EXPECT_EQ(lines_[16], "2 self-test(s) FAILED.");
    for (size_t i = 0; i < 15; ++i) {
        if (i == 5 || i == 6) continue;
        EXPECT_EQ(lines_[i], "PASS " + kNames[i]);
    }
}

TEST_F(SelfTestTest, AUserSnippetWithTheSameKeywordFirstInOrderFailsTheLookup) {
    const int64_t mine = store().createSnippet(
        {.name = "Aardvark", .text = "my own text", .keyword = std::string(":st")});
    ASSERT_GT(mine, 0);
    EXPECT_EQ(runSelfTestChecks(store(), clock_), 1);
    EXPECT_THAT(lines_, ::testing::Contains("FAIL snippet promotion + keyword lookup"));
    // The user's snippet is untouched.
    const auto found = store().snippetForKeyword(":st");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, mine);
}

TEST_F(SelfTestTest, AStoreThatCannotInsertSkipsTheChecksThatNeedTheClip) {
    store();  // creates the schema
    execRaw("CREATE TRIGGER refuse BEFORE INSERT ON clips BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EXPECT_EQ(runSelfTestChecks(store(), clock_), 2);
    std::vector<std::string> expected =
        passLines(std::vector<std::string>(kNames.begin(), kNames.begin() + 10));
    expected.push_back("FAIL store insert");
    expected.push_back("FAIL FTS prefix search finds it");
    expected.push_back("");
    expected.push_back("2 self-test(s) FAILED.");
    // Lines of the store's own SQL errors may come between; the check lines are these, in order.
    std::vector<std::string> checkLines;
    for (const auto& line : lines_) {
        if (line.rfind("SQLite error: ", 0) != 0) checkLines.push_back(line);
    }
    EXPECT_THAT(checkLines, ElementsAreArray(expected));
}

}  // namespace
}  // namespace core
