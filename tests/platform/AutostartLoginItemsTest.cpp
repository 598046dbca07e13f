// The autostart entry, written and removed for real in a temporary XDG_CONFIG_HOME.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/x11/AutostartLoginItems.h"
#include "tests/app/support/TempFolder.h"
#include "tests/platform/LoginItemsContract.h"
#include "tests/support/ResultMatchers.h"

namespace app {
namespace {

using platform::x11::AutostartLoginItems;

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ExecCase {
    const char* name;
    std::string program;
    std::string exec;
};

TEST(AutostartLoginItems, ExecLineIsQuotedAndEscaped) {
    const std::vector<ExecCase> cases = {
        {"plain", "/usr/bin/quorvel", R"("/usr/bin/quorvel")"},
        {"space", "/opt/My Apps/quorvel", R"("/opt/My Apps/quorvel")"},
        {"quote", "/opt/a\"b/quorvel", R"("/opt/a\\"b/quorvel")"},
        {"dollarAndBacktick", "/opt/$x`y`/q", R"("/opt/\\$x\\`y\\`/q")"},
        {"backslash", "/opt/a\\b/q", R"("/opt/a\\\\b/q")"},
        {"percent", "/opt/100%/q", R"("/opt/100%%/q")"},
        {"newline", "/opt/a\nb/q", R"("/opt/a\nb/q")"},
        {"tab", "/opt/a\tb/q", R"("/opt/a\tb/q")"},
    };
    for (const ExecCase& c : cases) {
        EXPECT_EQ(AutostartLoginItems::execValue(c.program), c.exec) << c.name;
        // Nothing in the value can end the line or start another key.
        EXPECT_EQ(c.exec.find('\n'), std::string::npos) << c.name;
    }
}

class AutostartTest : public ::testing::Test {
protected:
    AutostartTest()
        : config_("XDG_CONFIG_HOME", (folder_.path() / "config").string()),
          dirs_("XDG_CONFIG_DIRS", (folder_.path() / "system").string()) {}

    fs::path userEntry() const {
        return folder_.path() / "config" / "autostart" / "quorvel.desktop";
    }
    fs::path systemEntry() const {
        return folder_.path() / "system" / "autostart" / "quorvel.desktop";
    }

    testing::TempFolder folder_;
    testing::ScopedEnv config_;
    testing::ScopedEnv dirs_;
    AutostartLoginItems items_{"/opt/Quorvel Test/quorvel"};
};

TEST_F(AutostartTest, KeepsTheLoginItemsContract) {
    contract::expectLoginItemsContract(items_);
}

TEST(FakeLoginItems, KeepsTheLoginItemsContract) {
    platform::fake::FakeLoginItems fake;
    contract::expectLoginItemsContract(fake);
}

TEST_F(AutostartTest, TheSettingWritesAndRemovesTheEntry) {
    base::DefaultsStore defaults(folder_.path() / "defaults.json");
    base::FakeClock clock;
    core::ClipStore store(folder_.path() / "data", clock);
    {
        AppSettings settings(defaults, store, items_);
        EXPECT_FALSE(settings.launchAtLogin());
        settings.setLaunchAtLogin(true);
    }
    EXPECT_EQ(AutostartLoginItems::userEntryPath(), userEntry());
    const std::string entry = contents(userEntry());
    EXPECT_THAT(entry, StartsWith("[Desktop Entry]\n"));
    EXPECT_THAT(entry, HasSubstr("\nType=Application\n"));
    EXPECT_THAT(entry, HasSubstr("\nExec=\"/opt/Quorvel Test/quorvel\"\n"));
    EXPECT_THAT(entry, ::testing::Not(HasSubstr("Hidden=true")));
    EXPECT_FALSE(fs::exists(userEntry().string() + ".tmp"));
    {
        // The next launch reads the entry back.
        AppSettings settings(defaults, store, items_);
        EXPECT_TRUE(settings.launchAtLogin());
        settings.setLaunchAtLogin(false);
    }
    EXPECT_FALSE(fs::exists(userEntry()));
    EXPECT_FALSE(items_.isEnabled());
    // Unregistering with nothing registered is no failure.
    EXPECT_OK(items_.unregisterMainApp());
}

TEST_F(AutostartTest, ASystemEntryIsSwitchedOffByAHiddenUserEntry) {
    fs::create_directories(systemEntry().parent_path());
    std::ofstream(systemEntry()) << "[Desktop Entry]\nType=Application\nExec=quorvel\n";
    EXPECT_TRUE(items_.isEnabled());
    EXPECT_OK(items_.unregisterMainApp());
    EXPECT_THAT(contents(userEntry()), HasSubstr("\nHidden=true\n"));
    EXPECT_FALSE(items_.isEnabled());
    EXPECT_TRUE(fs::exists(systemEntry()));
    EXPECT_OK(items_.registerMainApp());
    EXPECT_TRUE(items_.isEnabled());
}

TEST_F(AutostartTest, AnEntrySwitchedOffByTheDesktopReadsAsOff) {
    fs::create_directories(userEntry().parent_path());
    std::ofstream(userEntry()) << "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n";
    EXPECT_FALSE(items_.isEnabled());
    std::ofstream(userEntry()) << "[Desktop Entry]\nExec=x\n[Other]\nHidden=true\n";
    EXPECT_TRUE(items_.isEnabled());
}

TEST_F(AutostartTest, AFolderThatCannotBeMadePrintsTheFailureLine) {
    // A plain file where the autostart folder belongs: no permission trick, so it fails as root.
    fs::create_directories(folder_.path() / "config");
    std::ofstream(folder_.path() / "config" / "autostart") << "not a folder";
    base::DefaultsStore defaults(folder_.path() / "defaults.json");
    base::FakeClock clock;
    core::ClipStore store(folder_.path() / "data", clock);
    AppSettings settings(defaults, store, items_);

    std::vector<std::string> lines;
    base::setOutSink([&lines](std::string_view line) { lines.emplace_back(line); });
    settings.setLaunchAtLogin(true);
    base::setOutSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("Launch at login unavailable: "));
    EXPECT_THAT(lines[0], HasSubstr("autostart"));
    // After the failure the setting shows what the desktop really has.
    EXPECT_FALSE(settings.launchAtLogin());
    EXPECT_FALSE(items_.isEnabled());
}

}  // namespace
}  // namespace app
