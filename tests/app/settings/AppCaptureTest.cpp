// Launch switches and the choice of defaults store.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/AppCapture.h"
#include "app/settings/AppDefaults.h"
#include "tests/app/support/TempFolder.h"

namespace app {
namespace {

using Args = std::vector<std::string>;

struct TabCase {
    const char* name;
    Args arguments;
    int64_t tab;
};

TEST(AppCapture, PopoverTabComesFromTheFirstMatchingArgument) {
    const std::vector<TabCase> cases = {
        {"none", {"quorvel"}, 0},
        {"plain", {"quorvel", "--popover-tab=2"}, 2},
        {"plusSign", {"quorvel", "--popover-tab=+3"}, 3},
        {"negativePassedOn", {"quorvel", "--popover-tab=-1"}, -1},
        {"barePrefix", {"quorvel", "--popover-tab="}, 0},
        {"letters", {"quorvel", "--popover-tab=abc"}, 0},
        {"trailingText", {"quorvel", "--popover-tab=2x"}, 0},
        {"signOnly", {"quorvel", "--popover-tab=-"}, 0},
        {"twoSigns", {"quorvel", "--popover-tab=+-1"}, 0},
        {"blank", {"quorvel", "--popover-tab= 2"}, 0},
        {"outOfRange", {"quorvel", "--popover-tab=99999999999999999999"}, 0},
        {"firstOnlyEvenWhenBad", {"quorvel", "--popover-tab=x", "--popover-tab=4"}, 0},
        {"firstOfTwo", {"quorvel", "--popover-tab=1", "--popover-tab=4"}, 1},
        {"anywhere", {"quorvel", "--tour", "--popover-tab=3", "--picker"}, 3},
        {"prefixMustStartTheArgument", {"quorvel", "x--popover-tab=3"}, 0},
    };
    for (const TabCase& c : cases) {
        EXPECT_EQ(AppCapture::popoverTabFor(c.arguments), c.tab) << c.name;
    }
}

TEST(AppCapture, SwitchesMatchTheWholeArgument) {
    EXPECT_EQ(AppCapture::sharingTypeFor({"quorvel"}), SharingType::none);
    EXPECT_EQ(AppCapture::sharingTypeFor({"quorvel", "--tour", "--capturable"}),
              SharingType::readOnly);
    EXPECT_EQ(AppCapture::sharingTypeFor({"quorvel", "--capturable=1"}), SharingType::none);
    EXPECT_TRUE(AppCapture::hasSwitch({"quorvel", "a", "--selftest", "b"}, "--selftest"));
    EXPECT_FALSE(AppCapture::hasSwitch({"quorvel", "--selftests"}, "--selftest"));
    EXPECT_FALSE(AppCapture::hasSwitch({"quorvel", "-selftest"}, "--selftest"));
}

TEST(AppCapture, ProcessArgumentsAreThisProcesssCommandLine) {
    const Args& arguments = AppCapture::arguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments.front().find("app_settings_test"), std::string::npos);
    EXPECT_EQ(AppCapture::initialPopoverTab(), 0);
    EXPECT_EQ(AppCapture::sharingType(), SharingType::none);
}

TEST(AppDefaults, SuiteNamedByTheVariableElseTheStandardStore) {
    testing::TempFolder folder;
    testing::ScopedEnv config("XDG_CONFIG_HOME", folder.path().string());
    const auto standard = base::DefaultsStore::standard();

    EXPECT_EQ(AppDefaults::storeFor(std::nullopt), standard);
    EXPECT_EQ(AppDefaults::storeFor(std::string()), standard);
    // A name the store refuses falls back without a message.
    EXPECT_EQ(AppDefaults::storeFor(std::string("../escape")), standard);
    EXPECT_EQ(AppDefaults::storeFor(std::string("a/b")), standard);

    const auto named = AppDefaults::storeFor(std::string("quorvel-test"));
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named, standard);
    EXPECT_EQ(named->file(), folder.path() / "quorvel" / "quorvel-test.json");
}

}  // namespace
}  // namespace app
