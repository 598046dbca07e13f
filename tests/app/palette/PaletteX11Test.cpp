// The palette end to end on a private Xvfb display with openbox: another process's editor is
// in front; Shift+Super+V on the server's own keyboard (through the hot-key registry) opens the
// palette, which takes the keyboard; a typed word narrows the strip; Return pastes the card
// into the editor, which has the keyboard again. A multi-selection pastes the joined texts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

#include "app/kit/KitServices.h"
#include "app/palette/PickerPanel.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/AppSettings.h"
#include "app/shell/HotKeyCenter.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/x11/QtMainExecutor.h"
#include "platform/x11/QtScheduler.h"
#include "platform/x11/X11HotKeyBackend.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "tests/app/support/TempFolder.h"
#include "tests/app/support/TextWindow.h"
#include "tests/platform/X11Input.h"
#include "tests/support/QtEnvironment.h"

namespace {

auto* const gEnv = testsupport::addQtX11Environment<QApplication>({.windowManager = true});

bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

constexpr unsigned long kShiftL = 0xffe1;
constexpr unsigned long kSuperL = 0xffeb;
constexpr unsigned long kV = 0x76;
constexpr unsigned long kReturn = 0xff0d;

struct PaletteX11 : ::testing::Test {
    app::testing::TempFolder folder;
    app::testing::ScopedEnv data{"QUORVEL_DATA_DIR", (folder.path() / "data").string()};
    app::testing::ScopedEnv config{"XDG_CONFIG_HOME", (folder.path() / "config").string()};
    app::testing::ScopedEnv suite{"QUORVEL_DEFAULTS_SUITE", std::string("palette-x11")};
    base::SystemClock clock;
    std::unique_ptr<core::ClipStore> store;
    base::DefaultsStore defaults{folder.path() / "defaults.json"};
    platform::fake::FakeLoginItems loginItems;
    std::unique_ptr<app::AppSettings> settings;
    std::unique_ptr<platform::x11::X11Pasteboard> pasteboard;
    std::unique_ptr<platform::x11::X11KeySender> keys;
    std::unique_ptr<platform::x11::X11Workspace> workspace;
    std::unique_ptr<platform::x11::QtScheduler> scheduler;
    std::unique_ptr<platform::x11::QtMainExecutor> mainExecutor;
    std::unique_ptr<platform::x11::X11HotKeyBackend> hotKeys;
    std::unique_ptr<platform::x11::X11KeyMonitor> clicks;
    std::unique_ptr<app::PasteService> paste;
    std::unique_ptr<app::StackManager> stack;
    std::unique_ptr<app::PickerPanelController> palette;
    std::unique_ptr<testsupport::X11Input> input;

    void SetUp() override {
        if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
        store = std::make_unique<core::ClipStore>(folder.path() / "data", clock);
        settings = std::make_unique<app::AppSettings>(defaults, *store, loginItems);
        pasteboard = std::make_unique<platform::x11::X11Pasteboard>();
        keys = std::make_unique<platform::x11::X11KeySender>();
        workspace = std::make_unique<platform::x11::X11Workspace>();
        scheduler = std::make_unique<platform::x11::QtScheduler>();
        mainExecutor = std::make_unique<platform::x11::QtMainExecutor>();
        hotKeys = std::make_unique<platform::x11::X11HotKeyBackend>();
        clicks = std::make_unique<platform::x11::X11KeyMonitor>();
        paste = std::make_unique<app::PasteService>(*pasteboard, *keys, *workspace, *scheduler);
        stack = std::make_unique<app::StackManager>(defaults, *store, *paste);
        palette = std::make_unique<app::PickerPanelController>(app::PickerPanelController::Services{
            *store, *paste, *stack, *settings, defaults, *workspace, *scheduler, clock,
            *mainExecutor, clicks.get()});
        kit::installWorkspace(workspace.get());
        input = std::make_unique<testsupport::X11Input>();
        ASSERT_TRUE(input->ok());
    }
    void TearDown() override {
        palette.reset();
        kit::installWorkspace(nullptr);
    }
    unsigned code(unsigned long keysym) { return input->keycode(keysym); }
    void pressHotKey() {
        input->userKey(code(kShiftL), true);
        input->userKey(code(kSuperL), true);
        input->userTap(code(kV));
        input->userKey(code(kSuperL), false);
        input->userKey(code(kShiftL), false);
        input->sync();
    }
    void typeWord(const std::string& word) {
        for (char c : word) input->userTap(code(static_cast<unsigned long>(c)));
        input->sync();
    }
    bool editorInFront() {
        return waitUntil([&] {
            auto front = workspace->frontmostApp();
            return front && front->pid > 0 && !workspace->isThisProgram(*front);
        });
    }
};

TEST_F(PaletteX11, HotKeyTypeAndReturnPasteIntoTheEditorWhichGetsTheKeyboardBack) {
    store->insert("an older clip", core::ClipKind::text);
    store->insert("the wanted clip", core::ClipKind::text);
    store->insert("the newest clip", core::ClipKind::text);
    app::HotKeyCenter center(*hotKeys);
    center.registerHotKey(9, 0x300, "Shift+Super+V palette", [&] { palette->toggle(); });
    ASSERT_TRUE(center.refs().at(0)) << "Shift+Super+V could not be grabbed";

    testsupport::TextWindow editor;
    ASSERT_TRUE(editor.ok());
    ASSERT_TRUE(editorInFront());

    pressHotKey();
    ASSERT_TRUE(waitUntil([&] { return palette->isVisible(); })) << "the hot key did not open it";
    ASSERT_TRUE(waitUntil([&] { return workspace->thisProgramIsActive(); }))
        << "the palette did not take the keyboard";
    EXPECT_EQ(palette->model().items().size(), 3u);

    typeWord("wanted");
    ASSERT_TRUE(waitUntil([&] { return palette->model().items().size() == 1; }))
        << palette->model().searchText();
    EXPECT_EQ(palette->model().items()[0].text, "the wanted clip");

    input->userTap(code(kReturn));
    input->sync();
    EXPECT_TRUE(editor.waitForText("the wanted clip", 20)) << editor.lastText();
    EXPECT_FALSE(palette->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !workspace->thisProgramIsActive(); }));

    // Several cards paste as one text, joined with newlines, into the same editor.
    ASSERT_TRUE(editor.clear());
    pressHotKey();
    ASSERT_TRUE(waitUntil([&] { return palette->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return workspace->thisProgramIsActive(); }));
    palette->model().setSelection({0, 2});
    input->userTap(code(kReturn));
    input->sync();
    EXPECT_TRUE(editor.waitForText("the newest clip\nan older clip", 20)) << editor.lastText();
}

}  // namespace
