// The caret picker end to end on a private Xvfb display with openbox and a private accessibility
// bus, against another process's editor that answers over AT-SPI:
//   BM_HotKeyToFirstFrame  from the user's Ctrl+Super+V (the server's own keyboard device, through
//                          the hot-key registry) to the picker's first painted frame, the caret's
//                          geometry read from the editor on the way. Budget: 50 ms. Counter
//                          caret_anchors: how many of the runs found the caret (all should).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include "app/kit/KitServices.h"
#include "app/panels/CaretPicker.h"
#include "app/paste/PasteService.h"
#include "app/settings/AppSettings.h"
#include "app/shell/HotKeyCenter.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/x11/AtspiFocusTracker.h"
#include "platform/x11/QtScheduler.h"
#include "platform/x11/X11HotKeyBackend.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "tests/app/support/TextWindow.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return done();
}

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == name_) ++count;
        return false;
    }

private:
    QString name_;
};

struct Session {
    std::string runtime;
    pid_t busPid = -1;
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<QApplication> app;
    std::string error;

    Session(int& argc, char** argv) {
        char pattern[] = "/tmp/quorvel-bench-panels-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) runtime = made;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::FILE* out =
            ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        std::string address;
        if (out) {
            char line[512];
            if (std::fgets(line, sizeof line, out)) address = line;
            if (std::fgets(line, sizeof line, out)) busPid = std::atoi(line);
            ::pclose(out);
        }
        while (!address.empty() && (address.back() == '\n' || address.back() == ' '))
            address.pop_back();
        if (address.empty()) {
            error = "no D-Bus session";
            return;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        display = std::make_unique<testsupport::XvfbDisplay>(
            testsupport::XvfbDisplay::Options{.windowManager = true});
        if (!display->ok()) {
            error = display->error();
            return;
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QUORVEL_REDUCE_MOTION", "1", 1);
        app = std::make_unique<QApplication>(argc, argv);
        setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    }
    ~Session() {
        app.reset();
        display.reset();
        if (busPid > 0) ::kill(busPid, SIGTERM);
        std::error_code ignored;
        if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
    }
};

Session* gSession = nullptr;

void BM_HotKeyToFirstFrame(benchmark::State& state) {
    if (!gSession || !gSession->error.empty()) {
        state.SkipWithError(gSession ? gSession->error.c_str() : "no session");
        return;
    }
    const std::filesystem::path folder = gSession->runtime + "/data";
    base::SystemClock clock;
    core::ClipStore store(folder, clock);
    for (int i = 0; i < 10000; ++i)
        store.insert("clip number " + std::to_string(i) + " with some words", core::ClipKind::text);
    base::DefaultsStore defaults(gSession->runtime + "/defaults.json");
    platform::fake::FakeLoginItems loginItems;
    app::AppSettings settings(defaults, store, loginItems);
    platform::x11::X11Pasteboard pasteboard;
    platform::x11::X11KeySender keys;
    platform::x11::X11Workspace workspace;
    platform::x11::QtScheduler scheduler;
    platform::x11::AtspiFocusTracker focus(0.25);
    platform::x11::X11HotKeyBackend hotKeys;
    app::PasteService paste(pasteboard, keys, workspace, scheduler);
    kit::installWorkspace(&workspace);
    focus.start();
    app::CaretPickerController picker(store, paste, focus, workspace, settings);
    app::HotKeyCenter center(hotKeys);
    center.registerHotKey(9, 0x1100, "Ctrl+Super+V caret", [&] { picker.toggle(); });
    testsupport::X11Input input;
    testsupport::TextWindow editor;
    if (!editor.ok() || !input.ok()) {
        state.SkipWithError("the editor did not start");
        return;
    }
    // The editor in front, its focus followed, and a word typed so the caret has a character
    // before it.
    waitUntil([&] {
        auto front = workspace.frontmostApp();
        return front && front->pid > 0 && !workspace.isThisProgram(*front);
    });
    const platform::RunningApp editorApp = *workspace.frontmostApp();
    auto followed = [&] { return focus.focused() && focus.focused()->pid == editorApp.pid; };
    for (int attempt = 0; attempt < 30 && !followed(); ++attempt) {
        if (waitUntil(followed, 1500)) break;
        QWidget away;
        away.setGeometry(10, 10, 50, 50);
        away.show();
        away.activateWindow();
        waitUntil([&] { return workspace.thisProgramIsActive(); }, 3000);
        away.hide();
        workspace.activate(editorApp);
        input.waitForFocus(editor.window(), 3);
    }
    for (unsigned long keysym : {0x61ul, 0x62ul, 0x63ul}) input.userTap(input.keycode(keysym));
    editor.waitForText("abc", 20);

    const unsigned control = input.keycode(0xffe3);
    const unsigned super = input.keycode(0xffeb);
    const unsigned v = input.keycode(0x76);
    PaintCounter paints(QStringLiteral("caretPickerView"));
    int caretAnchors = 0;
    for (auto _ : state) {
        const int before = paints.count;
        const auto start = SteadyClock::now();
        input.userKey(control, true);
        input.userKey(super, true);
        input.userTap(v);
        input.userKey(super, false);
        input.userKey(control, false);
        input.sync();
        waitUntil([&] { return paints.count > before; });
        const auto end = SteadyClock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (picker.lastAnchor() && picker.lastAnchor()->kind == app::caret::AnchorKind::Caret)
            ++caretAnchors;
        picker.close();
        // The editor has the keyboard again before the next press.
        input.waitForFocus(editor.window(), 5);
    }
    state.counters["caret_anchors"] = caretAnchors;
    kit::installWorkspace(nullptr);
    focus.stop();
}
BENCHMARK(BM_HotKeyToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    gSession = new Session(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gSession;
    return 0;
}
