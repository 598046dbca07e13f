// The caret picker and the pill end to end on a private Xvfb display with openbox and a private
// accessibility bus: Ctrl+Super+V (through the hot-key registry) opens the picker beside the
// caret of another process's editor and Return pastes the first clip there; a double tap of Ctrl
// opens it and another closes it; a click on the pill pastes into the editor, which keeps the
// keyboard. Keys and clicks come from the server's own devices, as a person's would.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/kit/FloatingPanel.h"
#include "app/kit/KitServices.h"
#include "app/panels/CaretPicker.h"
#include "app/panels/DoubleTapCommandMonitor.h"
#include "app/panels/FloatingPill.h"
#include "app/paste/PasteService.h"
#include "app/shell/HotKeyCenter.h"
#include "base/Clock.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/x11/AtspiFocusTracker.h"
#include "platform/x11/QtMainExecutor.h"
#include "platform/x11/QtScheduler.h"
#include "platform/x11/X11HotKeyBackend.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "tests/app/panels/PanelsFixture.h"
#include "tests/app/support/TextWindow.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/XvfbDisplay.h"
#include "tests/support/Gallery.h"

namespace {

int argc = 1;
char arg0[] = "panels_x11_test";
char* argv[] = {arg0, nullptr};

// A session bus of our own, so that the accessibility bus it starts is ours too.
struct SessionBus {
    pid_t pid = -1;
    std::string address;
    SessionBus() {
        std::FILE* out =
            ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) address = line;
        if (std::fgets(line, sizeof line, out)) pid = std::atoi(line);
        ::pclose(out);
        while (!address.empty() && (address.back() == '\n' || address.back() == ' '))
            address.pop_back();
    }
    ~SessionBus() {
        if (pid > 0) ::kill(pid, SIGTERM);
    }
    bool ok() const { return !address.empty() && pid > 0; }
};

struct Env : ::testing::Environment {
    void SetUp() override {
        char pattern[] = "/tmp/quorvel-panels-x11-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) runtime = made;
        if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        bus = std::make_unique<SessionBus>();
        if (!bus->ok()) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address.c_str(), 1);
        display = std::make_unique<testsupport::XvfbDisplay>(
            testsupport::XvfbDisplay::Options{.windowManager = true});
        if (!display->ok()) return;
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QUORVEL_REDUCE_MOTION", "1", 1);
        app = std::make_unique<QApplication>(argc, argv);
        // Only the other application's accessibility is wanted: set after ours started.
        setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    }
    void TearDown() override {
        app.reset();
        display.reset();
        bus.reset();
        std::error_code ignored;
        if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
    }
    std::string runtime;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<QApplication> app;
};
Env* env = static_cast<Env*>(::testing::AddGlobalTestEnvironment(new Env));

// Runs the event loop until `done` holds; generous for a loaded machine, over once it holds.
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

constexpr unsigned long kControlL = 0xffe3;
constexpr unsigned long kSuperL = 0xffeb;
constexpr unsigned long kV = 0x76;
constexpr unsigned long kReturn = 0xff0d;
constexpr unsigned long kEscape = 0xff1b;

struct PanelsX11Test : ::testing::Test {
    app::testing::TempFolder folder;
    base::SystemClock clock;
    std::unique_ptr<core::ClipStore> store;
    base::DefaultsStore defaults{folder.path() / "defaults.json"};
    platform::fake::FakeLoginItems loginItems;
    std::unique_ptr<app::AppSettings> settings;
    platform::x11::X11Pasteboard pasteboard;
    // The program's own keys (the paste's Ctrl+V) never reach its monitors.
    std::shared_ptr<platform::x11::SentKeys> sentKeys = std::make_shared<platform::x11::SentKeys>();
    platform::x11::X11KeySender keys{std::string(), sentKeys};
    platform::x11::X11Workspace workspace;
    platform::x11::QtScheduler scheduler;
    platform::x11::QtMainExecutor mainExecutor;
    platform::x11::AtspiFocusTracker focus{0.25};
    platform::x11::X11HotKeyBackend hotKeys;
    platform::x11::X11KeyMonitor tapKeys{std::string(), sentKeys};
    platform::x11::X11KeyMonitor clickKeys{std::string(), sentKeys};
    std::unique_ptr<app::PasteService> paste;
    std::unique_ptr<testsupport::X11Input> input;

    void SetUp() override {
        if (!env->bus || !env->bus->ok()) GTEST_SKIP() << "no D-Bus session";
        if (!env->display || !env->display->ok()) GTEST_SKIP() << env->display->error();
        store = std::make_unique<core::ClipStore>(folder.path() / "data", clock);
        settings = std::make_unique<app::AppSettings>(defaults, *store, loginItems);
        paste = std::make_unique<app::PasteService>(pasteboard, keys, workspace, scheduler);
        kit::installWorkspace(&workspace);
        input = std::make_unique<testsupport::X11Input>();
        ASSERT_TRUE(input->ok());
        ASSERT_TRUE(focus.start());
    }
    void TearDown() override {
        kit::installWorkspace(nullptr);
        focus.stop();
    }
    unsigned code(unsigned long keysym) { return input->keycode(keysym); }
    void pressHotKey() {
        input->userKey(code(kControlL), true);
        input->userKey(code(kSuperL), true);
        input->userTap(code(kV));
        input->userKey(code(kSuperL), false);
        input->userKey(code(kControlL), false);
        input->sync();
    }
    void tapControl() {
        input->userKey(code(kControlL), true);
        input->userKey(code(kControlL), false);
        input->sync();
    }
    // Waits until the editor is the frontmost application and the tracker follows its focus.
    // A focus event sent before the editor's accessibility bridge was up is lost, so the focus
    // is moved away to a window of ours and back until one arrives.
    bool followEditor(testsupport::TextWindow& editor) {
        if (!waitUntil([&] {
                auto front = workspace.frontmostApp();
                return front && front->pid > 0 && !workspace.isThisProgram(*front);
            }))
            return false;
        const platform::RunningApp app = *workspace.frontmostApp();
        // A loaded machine can take many seconds to bring the editor's bridge up.
        QElapsedTimer deadline;
        deadline.start();
        while (deadline.elapsed() < 60000) {
            if (waitUntil([&] { return focus.focused() && focus.focused()->pid == app.pid; }, 1500))
                return true;
            QWidget away;
            away.setGeometry(10, 10, 50, 50);
            away.show();
            away.activateWindow();
            waitUntil([&] { return workspace.thisProgramIsActive(); }, 3000);
            away.hide();
            workspace.activate(app);
            input->waitForFocus(editor.window(), 3);
        }
        return false;
    }
};

TEST_F(PanelsX11Test, HotKeyOpensThePickerAtTheCaretAndReturnPastesThere) {
    store->insert("older clip", core::ClipKind::text);
    store->insert("pasted by the picker", core::ClipKind::text);
    app::CaretPickerController picker(*store, *paste, focus, workspace, *settings, &clickKeys);
    app::HotKeyCenter center(hotKeys);
    center.registerHotKey(9, 0x1100, "Ctrl+Super+V caret", [&] { picker.toggle(); });
    ASSERT_TRUE(center.refs().at(0)) << "Ctrl+Super+V could not be grabbed";

    testsupport::TextWindow editor;
    ASSERT_TRUE(editor.ok());
    ASSERT_TRUE(followEditor(editor)) << "the tracker never saw the editor's focus";
    // Some text, so that the caret stands after a character (an empty editor has no character
    // bounds and the picker would open at the editor itself).
    for (unsigned long keysym : {0x61ul, 0x62ul, 0x63ul}) input->userTap(code(keysym));
    ASSERT_TRUE(editor.waitForText("abc", 20));

    pressHotKey();
    ASSERT_TRUE(waitUntil([&] { return picker.isShown(); })) << "the hot key did not open it";
    ASSERT_TRUE(picker.lastAnchor());
    EXPECT_EQ(picker.lastAnchor()->kind, app::caret::AnchorKind::Caret);
    const QRect frame = picker.panel()->contentGeometry();
    const QRectF caret = picker.lastAnchor()->rect;
    // Below the caret, 8 under it (the editor sits at the top of the screen), 6 to its left.
    EXPECT_EQ(frame.top(), static_cast<int>(std::ceil(caret.top() + caret.height())) + 8);
    EXPECT_NEAR(frame.left(), caret.left() - 6, 1);
    // The screen as the user sees it, for a person to look at (no compositor: opaque, masked).
    waitUntil([&] { return picker.panel()->windowHandle()->isExposed(); });
    testsupport::saveToGallery(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                               "panels/x11-caret-picker");

    // The panel has the keyboard: Return goes to it and pastes into the editor.
    ASSERT_TRUE(waitUntil([&] { return workspace.thisProgramIsActive(); }));
    input->userTap(code(kReturn));
    input->sync();
    EXPECT_TRUE(editor.waitForText("abcpasted by the picker", 20)) << editor.lastText();
    EXPECT_FALSE(picker.isShown());

    // Opened again once the editor has the keyboard back: the editor does not announce its
    // focus anew when its window is activated again, and the picker still finds the caret.
    ASSERT_TRUE(input->waitForFocus(editor.window(), 10));
    pressHotKey();
    ASSERT_TRUE(waitUntil([&] { return picker.isShown(); }));
    EXPECT_EQ(picker.lastAnchor()->kind, app::caret::AnchorKind::Caret);
    ASSERT_TRUE(waitUntil([&] { return workspace.thisProgramIsActive(); }));
    input->userTap(code(kEscape));
    input->sync();
    EXPECT_TRUE(waitUntil([&] { return !picker.isShown(); }));
    EXPECT_EQ(editor.lastText(), "abcpasted by the picker");
    ASSERT_TRUE(input->waitForFocus(editor.window(), 10));
    pressHotKey();
    ASSERT_TRUE(waitUntil([&] { return picker.isShown(); }));
    EXPECT_EQ(picker.lastAnchor()->kind, app::caret::AnchorKind::Caret);

    // A click into the editor (on its text line, above the panel) closes the picker; the paste
    // does not happen.
    const QPoint onText = picker.lastAnchor()->rect.center().toPoint();
    ASSERT_FALSE(picker.panel()->frameGeometry().contains(onText));
    input->movePointer(onText.x(), onText.y());
    input->sync();
    ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == onText; }, 5000));
    input->userClick(1);
    input->sync();
    EXPECT_TRUE(waitUntil([&] { return !picker.isShown(); })) << "a click outside left it open";
    EXPECT_EQ(editor.lastText(), "abcpasted by the picker");
}

TEST_F(PanelsX11Test, ADoubleTapOfControlOpensThePickerAndAnotherClosesIt) {
    store->insert("a clip", core::ClipKind::text);
    app::CaretPickerController picker(*store, *paste, focus, workspace, *settings);
    app::DoubleTapCommandMonitor taps(tapKeys, clock);
    taps.onDoubleTap = [&] { picker.toggle(); };
    taps.start();

    testsupport::TextWindow editor;
    ASSERT_TRUE(editor.ok());
    ASSERT_TRUE(waitUntil([&] {
        auto front = workspace.frontmostApp();
        return front && front->pid > 0 && !workspace.isThisProgram(*front);
    }));
    // The taps are timed as our event loop reads them: on a machine loaded enough to hold the
    // second tap back past the double-tap interval they count as two single taps, as they would
    // for a user, who taps again. A few tries, then the open must have happened.
    const auto doubleTapUntil = [&](const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 4 && !done(); ++attempt) {
            tapControl();
            tapControl();
            if (waitUntil(done, 5000)) return true;
        }
        return done();
    };
    ASSERT_TRUE(doubleTapUntil([&] { return picker.isShown(); }))
        << "the double tap did not open it";

    // Now our panel has the keyboard: its own key events carry the second pair.
    ASSERT_TRUE(waitUntil([&] {
        return picker.panel() && picker.panel()->windowHandle() &&
               picker.panel()->windowHandle()->isActive();
    }));
    // After a double tap the next tap starts a new pair at once.
    EXPECT_TRUE(doubleTapUntil([&] { return !picker.isShown(); }))
        << "the double tap did not close it";
    taps.stop();
}

TEST_F(PanelsX11Test, APillClickPastesIntoTheEditorWhichKeepsTheKeyboard) {
    for (const char* text : {"an older clip", "\u65e5\u672c\u8a9e\u306e\u30e1\u30e2", "notes"})
        store->insert(text, core::ClipKind::text);
    store->insert("pasted by the pill", core::ClipKind::text);
    app::FloatingPillController pill(*store, *paste, *settings, mainExecutor);
    testsupport::TextWindow editor;
    ASSERT_TRUE(editor.ok());
    ASSERT_TRUE(input->waitForFocus(editor.window(), 20));
    pill.show();
    ASSERT_TRUE(waitUntil(
        [&] { return pill.panel()->windowHandle() && pill.panel()->windowHandle()->isExposed(); }));

    const QRect capsule = pill.view()->capsuleRect();
    const QPoint at = pill.view()->mapToGlobal(capsule.center());
    input->movePointer(at.x(), at.y());
    input->sync();
    ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == at; }, 5000));
    // The pointer on the capsule unfolds the pill once: growing the window under the pointer
    // must not read as the pointer leaving (it made the pill grow and shrink in turn).
    ASSERT_TRUE(waitUntil([&] { return pill.view()->hovered(); }));
    EXPECT_EQ(pill.panel()->contentGeometry().height(), 180);
    EXPECT_TRUE(pill.view()->listShown());
    waitUntil([&] { return pill.view()->listProgress() >= 1; });
    pill.view()->repaint();
    QCoreApplication::processEvents();
    testsupport::saveToGallery(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                               "panels/x11-pill-hovered");
    input->userClick(1);
    input->sync();
    EXPECT_TRUE(editor.waitForText("pasted by the pill", 20)) << editor.lastText();
    EXPECT_TRUE(pill.view()->hovered());
    EXPECT_EQ(pill.view()->hoverChanges(), 1);
    EXPECT_TRUE(input->waitForFocus(editor.window(), 2));
    EXPECT_FALSE(workspace.thisProgramIsActive());
}

}  // namespace
