// The application as main starts it, over the real backends, on a private X server with a
// window manager and a tray host: another process copies "hello"; a pointer click on the tray
// icon opens the popover under it with "hello" atop History; Shift+Super+V on the server's own
// keyboard reaches the palette; the popover's Quit ends the loop. A screenshot of the screen
// with the popover open goes to the gallery.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

#include "app/settings/AppDefaults.h"
#include "app/settings/AppSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppPanels.h"
#include "app/shell/AppServices.h"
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
        {"quorvel"});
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
    auto* list = popover->findChild<QListWidget*>("historyListWidget");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "hello");

    testsupport::settle(std::chrono::milliseconds(300));  // let it paint
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(testsupport::saveToGallery(shot, "shell/running-popover"));

    // Shift+Super+V on the keyboard of the server reaches the palette's seam.
    popover->close();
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
    auto* quit = popover->findChild<QPushButton*>("quitButton");
    ASSERT_NE(quit, nullptr);
    QTimer::singleShot(0, quit, [quit] { quit->click(); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    services->settings().setServices(nullptr);
}

}  // namespace
}  // namespace app
