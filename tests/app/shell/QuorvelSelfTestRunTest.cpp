// The built program run with "--selftest" against a fresh data folder and defaults suite, with
// no display: its output lines and exit status.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "tests/app/support/TempFolder.h"

extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;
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

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string readAll(const fs::path& file) {
    std::string text;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    return text;
}

class QuorvelSelfTestRun : public ::testing::Test {
protected:
    QuorvelSelfTestRun()
        : home_("HOME", (folder_.path() / "home").string()),
          config_("XDG_CONFIG_HOME", (folder_.path() / "config").string()),
          dataHome_("XDG_DATA_HOME", (folder_.path() / "share").string()),
          data_("QUORVEL_DATA_DIR", (folder_.path() / "data").string()),
          suite_("QUORVEL_DEFAULTS_SUITE", std::string("selftest-run")),
          // No display of any kind: the self-test must not need one.
          display_("DISPLAY", std::nullopt),
          wayland_("WAYLAND_DISPLAY", std::nullopt),
          platform_("QT_QPA_PLATFORM", std::nullopt) {}

    Outcome run(const std::vector<std::string>& arguments) {
        const fs::path out = folder_.path() / "stdout";
        const fs::path err = folder_.path() / "stderr";
        std::vector<std::string> all = {QUORVEL_BINARY};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        Outcome outcome;
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return outcome;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = readAll(out);
        outcome.err = readAll(err);
        return outcome;
    }

    testing::TempFolder folder_;
    testing::ScopedEnv home_, config_, dataHome_, data_, suite_, display_, wayland_, platform_;
};

TEST_F(QuorvelSelfTestRun, FreshDataFolderPassesEveryCheck) {
    // The switch counts anywhere among the arguments.
    const Outcome outcome = run({"--capturable", "--selftest", "--tour"});
    std::vector<std::string> expected;
    for (const auto& name : kNames) expected.push_back("PASS " + name);
    expected.push_back("");
    expected.push_back("All self-tests passed.");
    EXPECT_THAT(splitLines(outcome.out), ElementsAreArray(expected)) << outcome.err;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(fs::exists(folder_.path() / "data" / "quorvel.db"));
    EXPECT_TRUE(fs::is_directory(folder_.path() / "data" / "images"));
    // Nothing went to the user's own data folder.
    EXPECT_FALSE(fs::exists(folder_.path() / "share" / "Quorvel"));
}

TEST_F(QuorvelSelfTestRun, SecretExpiryOffInTheSettingsFailsTwoChecks) {
    {
        base::DefaultsStore suite(folder_.path() / "config" / "quorvel" / "selftest-run.json");
        ASSERT_TRUE(suite.set("secretAutoExpiry", false));
    }
    const Outcome outcome = run({"--selftest"});
    std::vector<std::string> expected;
    for (const auto& name : kNames) {
        const bool fails = name == "OTP detected" || name == "Visa test number detected (Luhn)";
        expected.push_back((fails ? "FAIL " : "PASS ") + name);
    }
    expected.push_back("");
    expected.push_back("2 self-test(s) FAILED.");
    EXPECT_THAT(splitLines(outcome.out), ElementsAreArray(expected)) << outcome.err;
    EXPECT_EQ(outcome.status, 1);
}

TEST_F(QuorvelSelfTestRun, AnEmptySuiteNameMeansTheStandardStore) {
    testing::ScopedEnv emptySuite("QUORVEL_DEFAULTS_SUITE", std::string());
    {
        base::DefaultsStore standard(folder_.path() / "config" / "quorvel" / "standard.json");
        ASSERT_TRUE(standard.set("secretAutoExpiry", false));
    }
    const Outcome outcome = run({"--selftest"});
    EXPECT_THAT(outcome.out, HasSubstr("\n\n2 self-test(s) FAILED.\n"));
    EXPECT_EQ(outcome.status, 1);
}

// The stored history limit is the store's limit before the first insert: the self-test's own
// inserts prune the clips beyond it.
TEST_F(QuorvelSelfTestRun, TheStoredHistoryLimitIsPushedIntoTheStore) {
    const fs::path data = folder_.path() / "data";
    const auto seed = [&data] {
        base::FakeClock clock(1'000'000.0);
        core::ClipStore store(data, clock);
        for (const char* text : {"first", "second", "third"}) {
            ASSERT_TRUE(store.insert(text, core::ClipKind::text).has_value());
            clock.advance(1);
        }
    };
    const auto liveHistory = [&data] {
        base::SystemClock clock;
        core::ClipStore store(data, clock);
        return store.fetchHistory(100).size();
    };

    seed();
    ASSERT_EQ(run({"--selftest"}).status, 0);
    EXPECT_EQ(liveHistory(), 3u);

    {
        base::DefaultsStore suite(folder_.path() / "config" / "quorvel" / "selftest-run.json");
        ASSERT_TRUE(suite.set("maxHistoryItems", int64_t{1}));
    }
    ASSERT_EQ(run({"--selftest"}).status, 0);
    EXPECT_EQ(liveHistory(), 0u);  // pruned down to the swept secret, then that went too
}

// Without the switch the application starts, and without a display it says so in one line and
// exits 1 (Qt on its own aborts there).
TEST_F(QuorvelSelfTestRun, WithoutTheSwitchAndWithoutADisplayItSaysSoAndExitsOne) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--selftest-now"}}) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(splitLines(outcome.err),
                  (std::vector<std::string>{"Quorvel: no X11 display (DISPLAY is not set); run it "
                                            "in an X11 session, or use --selftest"}));
    }
}

}  // namespace
}  // namespace app
