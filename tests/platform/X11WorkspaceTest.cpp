// The workspace against a real window manager (openbox under Xvfb): the helper's windows become
// active, the frontmost application is the last active window that is not ours (with its name,
// app id and pid), activation brings a remembered application back, and icons and names come
// from desktop files.

#include "platform/x11/X11Workspace.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QUrl>

#include <gtest/gtest.h>

#include "tests/platform/WorkspaceContract.h"
#include "tests/platform/support/XvfbDisplay.h"
#include "tests/support/Wait.h"

namespace {

using platform::RunningApp;
using platform::x11::X11Workspace;
using testsupport::HelperProcess;
using testsupport::XvfbDisplay;

int argc = 1;
char arg0[] = "x11_workspace_test";
char* argv[] = {arg0, nullptr};

// Desktop files the lookups find: one matched by StartupWMClass, one by its file name.
std::filesystem::path dataHome() {
    return std::filesystem::temp_directory_path() / ("quorvel-ws-" + std::to_string(::getpid()));
}

struct X11Env : testing::Environment {
    void SetUp() override {
        auto apps = dataHome() / "applications";
        std::filesystem::create_directories(apps / "vendor");
        std::ofstream(apps / "org.example.Editor.desktop")
            << "[Desktop Entry]\nType=Application\nName=Example Editor\nName[de]=Beispiel\n"
               "Icon=accessories-text-editor\nStartupWMClass=ExEdit\n[Desktop Action new]\n"
               "Name=New window\n";
        std::ofstream(apps / "vendor" / "tool.desktop")
            << "[Desktop Entry]\nName=Vendor Tool\nIcon=/opt/tool/icon.png\n";
        std::ofstream(apps / "sketchpad.desktop")
            << "[Desktop Entry]\nName=Sketch Pad\nIcon=sketchpad\n";
        // The window manager keeps the machine's data folders (its theme lives there).
        display = std::make_unique<XvfbDisplay>(XvfbDisplay::Options{.windowManager = true});
        ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dataHome() / "none").c_str(), 1);
        if (display->ok()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    void TearDown() override {
        app.reset();
        display.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataHome(), ec);
    }
    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<QGuiApplication> app;
};
X11Env* env = static_cast<X11Env*>(testing::AddGlobalTestEnvironment(new X11Env));

class X11WorkspaceTest : public testing::Test {
protected:
    void SetUp() override {
        if (!env->display->ok()) GTEST_SKIP() << env->display->error();
    }

    // Waits until the frontmost app is the window `xid`.
    static bool frontmostIs(X11Workspace& ws, uint32_t xid) {
        const bool ok = testsupport::waitUntil(
            [&] {
                auto app = ws.frontmostApp();
                return app && app->window == xid;
            },
            "the frontmost window");
        if (!ok) {
            auto app = ws.frontmostApp();
            ADD_FAILURE() << "frontmost is " << (app ? app->appId : std::string("nothing"));
        }
        return ok;
    }
};

TEST_F(X11WorkspaceTest, FrontmostIsTheLastActiveWindowThatIsNotOurs) {
    X11Workspace ws;
    ASSERT_TRUE(ws.connected());
    HelperProcess editor, other;
    ASSERT_TRUE(editor.ok() && other.ok());

    uint32_t editorWindow = editor.showWindow("exedit", "ExEdit", "Notes — Example Editor");
    ASSERT_NE(editorWindow, 0u);
    ASSERT_TRUE(frontmostIs(ws, editorWindow));
    RunningApp front = *ws.frontmostApp();
    EXPECT_EQ(front.appId, "org.example.Editor");  // by StartupWMClass
    EXPECT_EQ(front.name, "Example Editor");       // the unlocalised Name
    EXPECT_EQ(front.pid, editor.pid());
    EXPECT_FALSE(ws.isThisProgram(front));
    EXPECT_FALSE(ws.thisProgramIsActive());

    // A window with an application id of its own, and one known only by its class.
    uint32_t gtkWindow = other.showWindow("gtkapp", "GtkApp", "Doc", "vendor-tool");
    ASSERT_TRUE(frontmostIs(ws, gtkWindow));
    EXPECT_EQ(ws.frontmostApp()->appId, "vendor-tool");
    EXPECT_EQ(ws.frontmostApp()->name, "Vendor Tool");

    // One of our own windows takes the keyboard: the frontmost app stays the other one.
    QRasterWindow ours;
    ours.resize(200, 100);
    ours.show();
    ours.requestActivate();
    // Qt's own activation request can reach the window manager late; once Qt reports the window
    // active, nothing of ours is in flight that could take the focus back.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ws.thisProgramIsActive() && ours.isActive(); },
                                       "ws.thisProgramIsActive() && ours.isActive()"));
    EXPECT_EQ(ws.frontmostApp()->window, gtkWindow);
    EXPECT_TRUE(ws.isThisProgram(RunningApp{.pid = ::getpid()}));

    // Bringing the remembered editor back.
    ASSERT_TRUE(ws.activate(front));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !ws.thisProgramIsActive(); },
                                       "!ws.thisProgramIsActive()"));
    ASSERT_TRUE(frontmostIs(ws, editorWindow));
    ours.close();
}

TEST_F(X11WorkspaceTest, NamesFallBackToTheWindowClass) {
    X11Workspace ws;
    HelperProcess plain, byFileName;
    uint32_t w = plain.showWindow("xterm", "XTerm", "shell");
    ASSERT_TRUE(frontmostIs(ws, w));
    EXPECT_EQ(ws.frontmostApp()->appId, "XTerm");
    EXPECT_EQ(ws.frontmostApp()->name, "XTerm");

    uint32_t s = byFileName.showWindow("sketchpad", "Sketchpad", "drawing");
    ASSERT_TRUE(frontmostIs(ws, s));
    EXPECT_EQ(ws.frontmostApp()->appId, "sketchpad");
    EXPECT_EQ(ws.frontmostApp()->name, "Sketch Pad");
}

TEST_F(X11WorkspaceTest, ActivatingAClosedWindowFails) {
    X11Workspace ws;
    RunningApp gone;
    {
        HelperProcess shortLived;
        uint32_t w = shortLived.showWindow("brief", "Brief", "bye");
        ASSERT_TRUE(frontmostIs(ws, w));
        gone = *ws.frontmostApp();
    }
    EXPECT_FALSE(ws.activate(gone));
    EXPECT_FALSE(ws.activate(RunningApp{}));
}

TEST_F(X11WorkspaceTest, NameFollowsTheMessageLocale) {
    struct Case {
        const char* locale;
        const char* name;
    };
    for (Case c : {Case{"de_DE.UTF-8", "Beispiel"}, Case{"de", "Beispiel"},
                   Case{"fr_FR.UTF-8", "Example Editor"}, Case{"C", "Example Editor"}}) {
        ::setenv("LC_ALL", c.locale, 1);
        X11Workspace ws;
        HelperProcess editor;
        uint32_t w = editor.showWindow("exedit", "ExEdit", "notes");
        ASSERT_TRUE(frontmostIs(ws, w));
        EXPECT_EQ(ws.frontmostApp()->name, c.name) << c.locale;
    }
    ::unsetenv("LC_ALL");
}

// Without a window manager nothing sets _NET_ACTIVE_WINDOW: the focused top-level stands in, and
// activation raises and focuses the window itself.
TEST_F(X11WorkspaceTest, WithoutWindowManagerFollowsTheInputFocus) {
    XvfbDisplay bare;  // a second display, for this test only; DISPLAY points at it meanwhile
    if (!bare.ok()) GTEST_SKIP() << bare.error();
    X11Workspace ws;
    ASSERT_TRUE(ws.connected());
    HelperProcess first, second;
    uint32_t a = first.showWindow("alpha", "Alpha", "a");
    ASSERT_TRUE(frontmostIs(ws, a));
    EXPECT_EQ(ws.frontmostApp()->appId, "Alpha");
    EXPECT_EQ(ws.frontmostApp()->pid, first.pid());
    RunningApp alpha = *ws.frontmostApp();

    uint32_t b = second.showWindow("beta", "Beta", "b");
    ASSERT_TRUE(frontmostIs(ws, b));
    ASSERT_TRUE(ws.activate(alpha));
    EXPECT_TRUE(frontmostIs(ws, a));
}

TEST_F(X11WorkspaceTest, IconsComeFromDesktopFiles) {
    X11Workspace ws;
    EXPECT_EQ(ws.iconForAppId("org.example.Editor"), "accessories-text-editor");
    EXPECT_EQ(ws.iconForAppId("vendor-tool"), "/opt/tool/icon.png");
    EXPECT_EQ(ws.iconForAppId("no.such.App"), std::nullopt);
    EXPECT_EQ(ws.iconForAppId(""), std::nullopt);
}

TEST_F(X11WorkspaceTest, ReduceMotionFollowsItsSource) {
    bool animationsOff = true;
    X11Workspace ws([&] { return animationsOff; });
    EXPECT_TRUE(ws.reduceMotion());
    animationsOff = false;
    EXPECT_FALSE(ws.reduceMotion());
    EXPECT_FALSE(X11Workspace().reduceMotion());
}

// Other applications are helper processes with a window each; our own window is one of this
// process.
struct X11WorkspaceWorld : contract::WorkspaceWorld {
    X11Workspace ws;
    std::vector<std::pair<std::uint64_t, std::unique_ptr<HelperProcess>>> apps;
    QRasterWindow ours;

    ~X11WorkspaceWorld() override { ours.close(); }
    platform::Workspace& workspace() override { return ws; }
    std::uint64_t showOtherApp(const std::string& name) override {
        auto helper = std::make_unique<HelperProcess>();
        EXPECT_TRUE(helper->ok());
        const std::uint64_t window = helper->showWindow(name, name, name + " window");
        EXPECT_NE(window, 0u);
        apps.emplace_back(window, std::move(helper));
        return window;
    }
    std::uint64_t activateOwnWindow() override {
        ours.resize(200, 100);
        ours.show();
        ours.requestActivate();
        // Qt's own activation request can reach the window manager late; once Qt reports the
        // window active, nothing of ours is in flight that could take the focus back.
        runUntil([&] { return ours.isActive(); });
        return ours.winId();
    }
    void closeOtherApp(std::uint64_t window) override {
        for (auto& [id, helper] : apps) {
            if (id == window) helper->quit();
        }
    }
    std::int64_t ownPid() override { return ::getpid(); }
    void runUntil(const std::function<bool()>& done) override {
        testsupport::waitUntil(done, "the contract's condition");
    }
};

TEST_F(X11WorkspaceTest, KeepsTheWorkspaceContract) {
    X11WorkspaceWorld world;
    ASSERT_TRUE(world.ws.connected());
    contract::expectWorkspaceContract(world);
}

// Stands in for the desktop's opener: what QDesktopServices would hand to xdg-open.
class OpenerRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(X11WorkspaceTest, OpeningHandsAddressesAndFileUrlsToTheDesktopsOpener) {
    OpenerRecorder opener;
    for (const char* scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &opener, "open");
    X11Workspace ws;
    EXPECT_TRUE(ws.openUrl("https://example.com/a?b=1"));
    // A path is a file URL for the opener, never a command line.
    EXPECT_TRUE(ws.openFile("/tmp/a file; rm -rf x.txt"));
    EXPECT_FALSE(ws.openFile(""));
    EXPECT_FALSE(ws.openUrl("https://[::1"));
    for (const char* scheme : {"http", "https", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(opener.urls.size(), 2u);
    EXPECT_EQ(opener.urls[0], QUrl("https://example.com/a?b=1"));
    EXPECT_TRUE(opener.urls[1].isLocalFile());
    EXPECT_EQ(opener.urls[1].toLocalFile(), QString("/tmp/a file; rm -rf x.txt"));
}

}  // namespace

#include "X11WorkspaceTest.moc"
