// The application as main starts it, over the real backends, on a private X server with a
// window manager and a tray host: another process copies "hello"; a pointer click on the tray
// icon opens the popover under it with "hello" atop History; a click on that row pastes it into
// the application the user came from; Shift+Super+V on the server's own keyboard reaches the
// palette; the popover's Quit ends the loop. A screenshot of the screen with the popover open
// goes to the gallery.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/menubar/ClipRow.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/PaintedList.h"
#include "app/settings/AppDefaults.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppPanels.h"
#include "app/shell/AppServices.h"
#include "app/shell/MenuBarPopover.h"
#include "app/shell/SettingsEffects.h"
#include "base/DefaultsStore.h"
#include "base/NotificationCenter.h"
#include "tests/app/support/TempFolder.h"
#include "tests/platform/X11Input.h"
#include "tests/support/Gallery.h"
#include "tests/support/QtEnvironment.h"
#include "tests/support/Wait.h"

namespace app {
namespace {

auto* const gEnv =
    testsupport::addQtX11Environment<QApplication>({.windowManager = true, .trayHost = true});

// The target's next line with the given prefix, while our event loop keeps running.
std::optional<std::string> waitForLine(QProcess& process, const std::string& prefix, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        while (process.canReadLine()) {
            std::string line = process.readLine().trimmed().toStdString();
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        }
        process.waitForReadyRead(10);
    }
    return std::nullopt;
}

template <typename Condition>
bool spinUntil(Condition done, int milliseconds = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The palette is not built here: count what reaches its seam.
class CountingPanels final : public StandInPanels {
public:
    int paletteShows = 0;
    void showPalette() override { ++paletteShows; }
};

TEST(AppEndToEndX11, CopyShowsAtopHistoryInThePopoverHotKeyReachesThePaletteQuitEnds) {
    if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
    testing::TempFolder folder;
    testing::ScopedEnv data("QUORVEL_DATA_DIR", (folder.path() / "data").string());
    testing::ScopedEnv config("XDG_CONFIG_HOME", (folder.path() / "config").string());
    testing::ScopedEnv suite("QUORVEL_DEFAULTS_SUITE", std::string("end-to-end"));
    AppDefaults::store().set("onboardingShown", true);

    auto services = std::make_unique<AppServices>();
    services->startDesktop();
    CountingPanels panels;
    SettingsEffects effects(panels);
    services->settings().setServices(&effects);
    AppDelegate delegate(
        AppDelegate::Services{services->watcherServices(), services->watcherHooks(),
                              services->secureInputProbe(), nullptr, services->workspace(),
                              services->keySender(), services->scheduler(), services->hotKeys(),
                              services->settings(), panels,
                              base::NotificationCenter::defaultCenter()},
        {"quorvel"}, menuBarPopover(*services));
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !delegate.statusItem()->geometry().isEmpty(); },
                                       "the docked status icon"))
        << "the tray icon did not dock";

    testsupport::HelperProcess helper;
    ASSERT_TRUE(helper.ok());
    ASSERT_TRUE(helper.ownClipboard({{"text/plain", "hello"}}));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return !delegate.watcher().items().empty() &&
                   delegate.watcher().items()[0].text == "hello";
        },
        "the copy atop the history"));

    // The application the user works in.
    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(QStringLiteral(QUORVEL_PASTE_TARGET), {});
    ASSERT_TRUE(target.waitForStarted(5000));
    ASSERT_TRUE(waitForLine(target, "ready", 30000));
    ASSERT_TRUE(spinUntil([&] {
        auto front = services->workspace().frontmostApp();
        return front && front->pid == target.processId();
    }));

    testsupport::X11Input input;
    ASSERT_TRUE(input.ok());
    const QRect icon = delegate.statusItem()->geometry();
    input.movePointer(icon.center().x(), icon.center().y());
    input.sync();
    input.userClick(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.isPopoverShown(); }, "the popover"))
        << "the click did not open it";
    PopoverWindow* popover = delegate.popover();
    const QRect frame = popover->geometry();
    EXPECT_EQ(frame.size(), QSize(380, 480));
    EXPECT_TRUE(frame.top() >= icon.bottom()) << "not under the icon";
    EXPECT_LE(std::abs(frame.center().x() - icon.center().x()), 400);
    auto* history = popover->findChild<menubar::HistoryTab*>();
    ASSERT_NE(history, nullptr) << "the popover does not hold the menu-bar window";
    ASSERT_FALSE(history->rows().empty());
    EXPECT_EQ(history->rows()[0].item().text, "hello");
    EXPECT_TRUE(history->searchField()->hasFocus());

    testsupport::settle(std::chrono::milliseconds(300));  // let it paint
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(testsupport::saveToGallery(shot, "shell/running-popover"));

    EXPECT_EQ(delegate.appBeforePopover()->pid, target.processId());

    // A click on the row pastes it into the target, brought back to the front first.
    menubar::PaintedList* list = history->list();
    const QRect rowRect = list->rowRect(0);
    // Left of the row's middle: the pin button sits at its trailing end.
    const QPoint row =
        list->viewport()->mapToGlobal(QPoint(rowRect.left() + 60, rowRect.center().y()));
    input.movePointer(row.x(), row.y());
    input.sync();
    input.userClick(1);
    auto pasted = waitForLine(target, "pasted ", 30000);
    ASSERT_TRUE(pasted) << "no paste arrived";
    EXPECT_EQ(QByteArray::fromHex(QByteArray::fromStdString(*pasted)).toStdString(), "hello");
    EXPECT_FALSE(delegate.isPopoverShown());
    spinUntil([] { return false; }, 500);  // the paste settles

    // Shift+Super+V on the keyboard of the server reaches the palette's seam.
    const unsigned shift = input.keycode(XK_Shift_L);
    const unsigned super = input.keycode(XK_Super_L);
    const unsigned v = input.keycode(XK_v);
    input.userKey(shift, true);
    input.userKey(super, true);
    input.userTap(v);
    input.userKey(super, false);
    input.userKey(shift, false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return panels.paletteShows == 1; }, "the palette"));

    // The popover's Quit ends the loop.
    delegate.togglePopover();
    ASSERT_TRUE(delegate.isPopoverShown());
    auto* shown = popover->findChild<menubar::HistoryTab*>();
    ASSERT_NE(shown, nullptr);
    QPushButton* quit = shown->quitButton();
    ASSERT_NE(quit, nullptr);
    QTimer::singleShot(0, quit, [quit] { quit->click(); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    services->settings().setServices(nullptr);
    target.kill();
    target.waitForFinished(2000);
}

}  // namespace
}  // namespace app
