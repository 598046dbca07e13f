// The screen snipper contract against the fake: the world completes or cancels the snip.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fake/FakeOcr.h"
#include "tests/platform/ScreenSnipperContract.h"

namespace {

struct FakeSnipWorld : contract::SnipWorld {
    FakeSnipWorld() {
        folderPath = std::filesystem::temp_directory_path() /
                     ("quorvel-fake-snip-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folderPath);
        std::filesystem::create_directories(folderPath);
    }
    ~FakeSnipWorld() override { std::filesystem::remove_all(folderPath); }
    platform::fake::FakeScreenSnipper fake;
    std::filesystem::path folderPath;

    platform::ScreenSnipper& snipper() override { return fake; }
    std::filesystem::path folder() override { return folderPath; }
    void awaitOverlay() override {}
    void select() override { fake.complete(std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"); }
    void cancel() override { fake.cancel(); }
    void runUntil(const std::function<bool()>& done) override { done(); }
};

TEST(FakeScreenSnipper, KeepsTheScreenSnipperContract) {
    FakeSnipWorld world;
    contract::expectScreenSnipperContract(world);
}

}  // namespace
