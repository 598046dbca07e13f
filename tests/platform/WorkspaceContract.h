#pragma once
// What every Workspace does where callers rely on it, run against the scripted fake and the X11
// backend (a real window manager under Xvfb) so that the fake stays honest. A "world" plays the
// other applications and our own windows: the fake's world calls its test controls, the X11
// world opens windows in helper processes and in this one. `runUntil(done)` waits (with a
// generous limit) for the desktop to catch up.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Workspace.h"

namespace contract {

struct WorkspaceWorld {
    virtual ~WorkspaceWorld() = default;
    virtual platform::Workspace& workspace() = 0;
    // Another application opens a window that takes the keyboard; its window id.
    virtual std::uint64_t showOtherApp(const std::string& name) = 0;
    // One of our own windows takes the keyboard; its window id.
    virtual std::uint64_t activateOwnWindow() = 0;
    // The other application's window closes (the application quits).
    virtual void closeOtherApp(std::uint64_t window) = 0;
    virtual std::int64_t ownPid() = 0;
    virtual void runUntil(const std::function<bool()>& done) = 0;
};

inline void expectWorkspaceContract(WorkspaceWorld& world) {
    platform::Workspace& ws = world.workspace();
    const auto frontmostIs = [&](std::uint64_t window) {
        const auto app = ws.frontmostApp();
        return app && app->window == window;
    };

    const std::uint64_t editor = world.showOtherApp("Editor");
    world.runUntil([&] { return frontmostIs(editor); });
    ASSERT_TRUE(frontmostIs(editor));
    const platform::RunningApp editorApp = *ws.frontmostApp();
    EXPECT_FALSE(ws.isThisProgram(editorApp));
    EXPECT_NE(editorApp.pid, 0);
    EXPECT_FALSE(ws.thisProgramIsActive());
    EXPECT_EQ(ws.activeOwnWindow(), std::nullopt);

    const std::uint64_t browser = world.showOtherApp("Browser");
    world.runUntil([&] { return frontmostIs(browser); });
    EXPECT_TRUE(frontmostIs(browser));

    // Our own window takes the keyboard: the app the user came from stays the frontmost one.
    const std::uint64_t own = world.activateOwnWindow();
    world.runUntil([&] { return ws.thisProgramIsActive(); });
    EXPECT_TRUE(ws.thisProgramIsActive());
    EXPECT_EQ(ws.activeOwnWindow(), own);
    EXPECT_TRUE(frontmostIs(browser));
    EXPECT_TRUE(ws.isThisProgram(platform::RunningApp{.pid = world.ownPid()}));

    // A remembered application comes back to the front and takes the keyboard from ours.
    ASSERT_TRUE(ws.activate(editorApp));
    world.runUntil([&] { return frontmostIs(editor) && !ws.thisProgramIsActive(); });
    EXPECT_TRUE(frontmostIs(editor));
    EXPECT_FALSE(ws.thisProgramIsActive());
    EXPECT_EQ(ws.activeOwnWindow(), std::nullopt);

    // A window that is gone, or none at all, cannot be activated.
    world.closeOtherApp(browser);
    platform::RunningApp gone = editorApp;
    gone.window = browser;
    world.runUntil([&] { return !ws.activate(gone); });
    EXPECT_FALSE(ws.activate(gone));
    EXPECT_FALSE(ws.activate(platform::RunningApp{}));
    EXPECT_EQ(ws.iconForAppId(""), std::nullopt);
}

}  // namespace contract
