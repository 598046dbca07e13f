// The scripted workspace behaves as the real one does where callers rely on it: our own window
// taking the keyboard leaves the frontmost app alone, activation brings an app forward, and a
// closed window cannot be activated.

#include "platform/fake/FakeWorkspace.h"

#include <gtest/gtest.h>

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
