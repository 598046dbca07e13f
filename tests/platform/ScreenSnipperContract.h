#pragma once
// What every ScreenSnipper does, run against the fake and the Qt overlay (on a private Xvfb
// display) so that the fake stays honest. A "world" plays the user: it waits for the overlay,
// drags a rectangle or presses Escape. `runUntil(done)` waits (with a generous limit).

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/ScreenSnipper.h"

namespace contract {

struct SnipWorld {
    virtual ~SnipWorld() = default;
    virtual platform::ScreenSnipper& snipper() = 0;
    // A folder for the destinations, empty at first.
    virtual std::filesystem::path folder() = 0;
    // The overlay is up (the snip has begun on screen).
    virtual void awaitOverlay() = 0;
    // The user drags a rectangle, or presses Escape.
    virtual void select() = 0;
    virtual void cancel() = 0;
    virtual void runUntil(const std::function<bool()>& done) = 0;
};

inline void expectScreenSnipperContract(SnipWorld& world) {
    platform::ScreenSnipper& snipper = world.snipper();
    const std::filesystem::path cancelled = world.folder() / "cancelled.png";
    const std::filesystem::path saved = world.folder() / "saved.png";
    const std::filesystem::path taken = world.folder() / "taken.png";
    std::optional<bool> result;
    const auto record = [&](bool wasSaved) { result = wasSaved; };

    // One snip at a time; its end is never reported from inside begin().
    ASSERT_TRUE(snipper.begin(cancelled.string(), record));
    EXPECT_FALSE(snipper.begin(saved.string(), record));
    EXPECT_FALSE(result);
    world.awaitOverlay();
    world.cancel();
    world.runUntil([&] { return result.has_value(); });
    EXPECT_EQ(result, false);
    EXPECT_FALSE(std::filesystem::exists(cancelled));

    // A selection is saved as a PNG file only the user can read.
    result.reset();
    ASSERT_TRUE(snipper.begin(saved.string(), record));
    world.awaitOverlay();
    world.select();
    world.runUntil([&] { return result.has_value(); });
    EXPECT_EQ(result, true);
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    struct stat info {};
    ASSERT_EQ(::lstat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A destination that is already taken is never written over: the snip is not saved.
    std::ofstream(taken) << "someone else's";
    result.reset();
    ASSERT_TRUE(snipper.begin(taken.string(), record));
    world.awaitOverlay();
    world.select();
    world.runUntil([&] { return result.has_value(); });
    EXPECT_EQ(result, false);
    std::ifstream kept(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
}

}  // namespace contract
