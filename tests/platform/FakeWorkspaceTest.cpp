// The scripted workspace behaves as the real one does where callers rely on it: our own window
// taking the keyboard leaves the frontmost app alone, activation brings an app forward, and a
// closed window cannot be activated.

#include "platform/fake/FakeWorkspace.h"

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/WorkspaceContract.h"

namespace {

using platform::RunningApp;
using platform::fake::FakeWorkspace;

TEST(FakeWorkspace, OwnWindowKeepsTheFrontmostAppAndActivationBringsItBack) {
    FakeWorkspace ws(100);
    const RunningApp editor{"Editor", "org.example.Editor", 7, 0x400001};
    EXPECT_EQ(ws.frontmostApp(), std::nullopt);
    ws.setFrontmost(editor);
    ws.setThisProgramActive(true);
    EXPECT_EQ(ws.frontmostApp(), editor);
    EXPECT_TRUE(ws.thisProgramIsActive());
    EXPECT_TRUE(ws.isThisProgram(RunningApp{.pid = 100}));
    EXPECT_FALSE(ws.isThisProgram(editor));

    ASSERT_TRUE(ws.activate(editor));
    EXPECT_FALSE(ws.thisProgramIsActive());
    EXPECT_EQ(ws.activations(), std::vector<RunningApp>{editor});

    ws.setWindowGone(editor.window);
    EXPECT_FALSE(ws.activate(editor));
    EXPECT_FALSE(ws.activate(RunningApp{.name = "no window"}));
    EXPECT_EQ(ws.activations().size(), 1u);
}

}  // namespace

namespace {

struct FakeWorkspaceWorld : contract::WorkspaceWorld {
    platform::fake::FakeWorkspace fake{100};
    std::uint64_t nextWindow = 0x500001;

    platform::Workspace& workspace() override { return fake; }
    std::uint64_t showOtherApp(const std::string& name) override {
        const std::uint64_t window = nextWindow++;
        fake.setFrontmost(RunningApp{name, "org.example." + name,
                                     static_cast<std::int64_t>(window & 0xffff), window});
        return window;
    }
    std::uint64_t activateOwnWindow() override {
        const std::uint64_t window = nextWindow++;
        fake.setThisProgramActive(true, window);
        return window;
    }
    void closeOtherApp(std::uint64_t window) override { fake.setWindowGone(window); }
    std::int64_t ownPid() override { return fake.ownPid(); }
    void runUntil(const std::function<bool()>&) override {}
};

TEST(FakeWorkspace, KeepsTheWorkspaceContract) {
    FakeWorkspaceWorld world;
    contract::expectWorkspaceContract(world);
}

}  // namespace
