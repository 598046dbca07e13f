// The program's entry point: opens the store, reads the settings, pushes the three values the
// core needs into it, and then either runs the self-test ("--selftest" anywhere among the
// arguments, without any application object, so it runs without a display) or starts the
// application: one copy per user and data folder, the desktop services, the delegate, and the
// event loop.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "app/feedback/HudWindow.h"
#include "app/kit/FloatingPanel.h"
#include "app/settings/AppCapture.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppPanels.h"
#include "app/shell/AppServices.h"
#include "app/shell/DesktopPanels.h"
#include "app/shell/MenuBarPopover.h"
#include "app/shell/SettingsEffects.h"
#include "app/shell/SingleInstance.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "core/SelfTest.h"
#include "platform/x11/AutostartLoginItems.h"
#include "platform/x11/ChildProcessRecognizer.h"

namespace {

bool nonEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt's xcb platform aborts without a display; under Wayland it runs through XWayland.
bool prepareDisplay() {
    const bool wayland = nonEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform.startsWith(QStringLiteral("wayland")) ||
        platform.startsWith(QStringLiteral("xcb"))) {
        if (!nonEmpty("DISPLAY")) {
            std::fputs(
                "Quorvel: no X11 display (DISPLAY is not set); run it in an X11 session, or use "
                "--selftest\n",
                stderr);
            return false;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (wayland) {
            base::log(
                "running under Wayland through XWayland: global hot keys, the key monitor, "
                "synthetic keys and the frontmost app reach only X11 applications");
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);

    // A recognition child of the running program (see ChildProcessRecognizer): no store, no
    // settings, no display.
    if (argc == 3 && arguments[1] == platform::x11::ChildProcessRecognizer::kSwitch)
        return platform::x11::ChildProcessRecognizer::runChild(arguments[2]);

    const bool selfTest = app::AppCapture::hasSwitch(arguments, "--selftest");
    QApplication* application = nullptr;
    auto makeApplication = [&] {
        if (!prepareDisplay()) return false;
        application = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        return true;
    };
    // The store of an older version gets its search index rebuilt as it opens: seconds at
    // 100,000 clips, said on screen rather than a silent wait for the tray icon. Only then is
    // the application made before the store (made first, it costs every start ~10 ms).
    std::unique_ptr<app::HudWindowPresenter> indexNotice;
    if (!selfTest && core::ClipStore::indexRebuildPending(core::ClipStore::defaultDirectory())) {
        if (!makeApplication()) return 1;
        indexNotice = std::make_unique<app::HudWindowPresenter>();
        indexNotice->present(core::ClipStore::kIndexRebuildNotice, "magnifyingglass");
        base::log(std::string("notice shown: ") + core::ClipStore::kIndexRebuildNotice);
        // Mapped and painted before the store holds this thread.
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    }

    // Steps 1 to 5 of process start. The services are never destroyed: they end with the
    // process (see the end of main).
    auto* services = new app::AppServices();
    indexNotice.reset();

    if (selfTest) {
        core::runSelfTest();
        std::fflush(stdout);
        return 0;
    }
    if (!application && !makeApplication()) return 1;

    auto* instance = new app::SingleInstance(app::SingleInstance::socketPathForProcess(
        QString::fromStdString(services->store().databaseURL().parent_path().string()),
        qEnvironmentVariable("QUORVEL_DEFAULTS_SUITE")));
    if (instance->claim() == app::SingleInstance::Role::secondary) {
        std::fflush(stdout);
        std::_Exit(0);
    }

    std::error_code noSelf;
    // Recognition runs in children of this program, so its memory goes when each one ends.
    services->startDesktop(std::filesystem::read_symlink("/proc/self/exe", noSelf).string());
    app::AppDelegate* delegate = nullptr;
    auto* panels = new app::DesktopPanels([&delegate] {
        if (delegate) delegate->paletteHotKey(false);
    });
    auto* effects = new app::SettingsEffects(*panels);
    services->settings().setServices(effects);
    delegate = new app::AppDelegate(
        app::AppDelegate::Services{services->watcherServices(), services->watcherHooks(),
                                   services->secureInputProbe(), &services->focusTracker(),
                                   services->workspace(), services->keySender(),
                                   services->scheduler(), services->hotKeys(), services->settings(),
                                   *panels, base::NotificationCenter::defaultCenter()},
        arguments, app::menuBarPopover(*services));
    QObject::connect(instance, &app::SingleInstance::reopenRequested, delegate, [delegate] {
        delegate->applicationShouldHandleReopen(app::AppDelegate::hasVisibleWindows());
    });
    QTimer::singleShot(0, delegate, [delegate] { delegate->applicationDidFinishLaunching(); });
    const int status = application->exec();

    // Quit ends the process here, without tearing anything down: nothing shared is destroyed
    // among the static destructors while X connections and worker threads still run.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
