// Every test process runs in its own temporary folders (scripts/test-env.sh): a test that
// reaches for the shared store or the defaults never touches the data of the person running it.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/ClipStore.h"

namespace {

namespace fs = std::filesystem;

bool isInside(const fs::path& path, const fs::path& folder) {
    const fs::path relative =
        fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !relative.empty() && *relative.begin() != "..";
}

TEST(TestEnvironment, DataAndSettingsFoldersAreFreshAndNeverInTheHomeFolder) {
    const char* home = std::getenv("HOME");
    for (const char* name : {"QUORVEL_DATA_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        SCOPED_TRACE(name);
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr);
        const fs::path folder(value);
        EXPECT_TRUE(folder.is_absolute());
        EXPECT_TRUE(fs::is_directory(folder));
        if (home && *home) {
            EXPECT_FALSE(isInside(folder, home)) << folder << " lies in " << home;
        }
        // Fresh: nothing from an earlier test is there.
        EXPECT_TRUE(fs::is_empty(folder)) << folder;
    }
    ASSERT_NE(std::getenv("QUORVEL_DEFAULTS_SUITE"), nullptr);
    EXPECT_STREQ(std::getenv("QUORVEL_DEFAULTS_SUITE"), "test");
    EXPECT_EQ(core::ClipStore::defaultDirectory(), fs::path(std::getenv("QUORVEL_DATA_DIR")));
}

}  // namespace
