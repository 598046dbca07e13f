#include "app/shell/AppDelegate.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>

#include "app/capture/OCRService.h"
#include "app/capture/ScreenshotWatcher.h"
#include "app/capture/SecureInputMonitor.h"
#include "app/expander/KeywordExpander.h"
#include "app/feedback/HUD.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/AppCapture.h"
#include "app/settings/AppSettings.h"
#include "app/settings/TourEvents.h"
#include "app/shell/AppPanels.h"
#include "app/shell/HotKeyCenter.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "platform/FocusTracker.h"
#include "platform/KeySender.h"
#include "platform/Keys.h"
#include "platform/Scheduler.h"

namespace app {
namespace {

constexpr const char* kOnboardingShownKey = "onboardingShown";

// The design's hot key as this platform shows it, with the registration's purpose:
// "Shift+Super+V palette".
std::string hotKeyLabel(std::uint32_t keyCode, std::uint32_t mask, const char* purpose) {
    const auto combo = platform::hotKeyComboFromMac(keyCode, mask);
    return (combo ? platform::describe(*combo) : std::string("?")) + " " + purpose;
}

}  // namespace

AppDelegate::AppDelegate(Services services, std::vector<std::string> arguments,
                         PopoverFactory popoverContent)
    : services_(services),
      arguments_(std::move(arguments)),
      popoverContent_(popoverContent ? std::move(popoverContent)
                                     : PopoverFactory(standInPopoverContent)),
      watcher_(std::make_unique<ClipboardWatcher>(services.watcher, services.watcherHooks)),
      secureInput_(
          std::make_unique<SecureInputMonitor>(services.secureInputProbe, services.scheduler)) {}

AppDelegate::~AppDelegate() {
    delete popover_.data();
    delete statusItem_;
}

bool AppDelegate::hasSwitch(const char* name) const {
    return AppCapture::hasSwitch(arguments_, name);
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    AppSettings& settings = services_.settings;
    // 1. The appearance of every window the program makes.
    settings.applyAppearance();
    // 2. Quit: the tray icon's menu (Ctrl+Q in our windows comes with the popover).
    statusMenu_ = std::make_unique<QMenu>();
    QAction* quitAction = statusMenu_->addAction(QStringLiteral("Quit Quorvel"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    connect(quitAction, &QAction::triggered, this, &AppDelegate::quit);
    // 3. The popover takes the theme that step 1 made the process's own.
    // 4, 5. Capture, secure input, and the focus that the caret picker reads too.
    watcher_->start();
    watcher_->connectDesktopClipboard();
    secureInput_->start();
    if (services_.focusTracker) services_.focusTracker->start();
    // 6, 7.
    buildStatusItem();
    buildPopover();
    // 8 to 12: ids 1 to 4 in this order.
    HotKeyCenter& hotKeys = services_.hotKeys;
    std::weak_ptr<char> alive = alive_;
    hotKeys.registerHotKey(9, 0x300, hotKeyLabel(9, 0x300, "palette"), [alive, this] {
        if (alive.lock()) paletteHotKey();
    });
    services_.panels.startDoubleTap([alive, this] {
        if (alive.lock()) caretPickerToggle();
    });
    hotKeys.registerHotKey(9, 0x1100, hotKeyLabel(9, 0x1100, "caret"), [alive, this] {
        if (alive.lock()) caretPickerToggle();
    });
    hotKeys.registerHotKey(9, 0x900, hotKeyLabel(9, 0x900, "stack"),
                           [] { StackManager::shared().pasteNext(); });
    hotKeys.registerHotKey(19, 0x300, hotKeyLabel(19, 0x300, "OCR"), [alive, this] {
        if (!alive.lock()) return;
        base::log("OCR hotkey fired");
        OCRService::shared().captureAndRecognize([alive, this](std::optional<core::ClipItem> clip) {
            if (alive.lock()) snipCompleted(clip);
        });
    });
    // 13, 14.
    base::logf("status item visible={} button={}", statusItemVisible() ? 1 : 0,
               statusItem_ ? "ok" : "nil");
    base::logf("accessibility trusted={}", services_.keys.isTrusted() ? 1 : 0);
    // 15 to 19: what the settings turn on, through the services themselves (no hook runs).
    if (settings.iCloudSync() && services_.panels.sync().isAvailable())
        services_.panels.sync().start();
    if (settings.showFloatingPill()) services_.panels.showPill();
    if (settings.keywordExpansion()) KeywordExpander::shared().start();
    ScreenshotWatcher::shared().onCapture = [alive, this] {
        if (alive.lock()) reloadHistory();
    };
    if (settings.captureScreenshotFiles()) ScreenshotWatcher::shared().start();
    // 20 to 23.
    services_.panels.showTourIfNeeded();
    if (hasSwitch("--tour")) services_.panels.showTourFromStart();
    if (hasSwitch("--picker")) {
        services_.scheduler.postAfter(kLaunchSwitchDelay, [alive, this] {
            if (alive.lock()) paletteHotKey(false);
        });
    }
    if (hasSwitch("--popover")) {
        services_.scheduler.postAfter(kLaunchSwitchDelay, [alive, this] {
            if (alive.lock()) togglePopover();
        });
    }
}

void AppDelegate::buildStatusItem() {
    statusItem_ = new QSystemTrayIcon(this);
    statusItem_->setObjectName(QStringLiteral("statusItem"));
    statusItem_->setIcon(
        kit::symbols::icon(QStringLiteral("doc.on.clipboard.fill"),
                           kit::Theme::current().isDark() ? Qt::white : QColor(40, 40, 40)));
    statusItem_->setToolTip(QStringLiteral("Quorvel"));
    statusItem_->setContextMenu(statusMenu_.get());
    std::weak_ptr<char> alive = alive_;
    connect(statusItem_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) togglePopover(QCursor::pos());
            });
    statusItem_->show();
}

void AppDelegate::buildPopover() {
    auto* popover = new PopoverWindow();
    popover_ = popover;
    // Ctrl+Q quits from any of our windows; text fields keep their own edit keys.
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), popover);
    quitKey->setContext(Qt::ApplicationShortcut);
    connect(quitKey, &QShortcut::activated, this, &AppDelegate::quit);
}

void AppDelegate::ensurePopoverContent() {
    if (!popover_ || popover_->content().widget) return;
    std::weak_ptr<char> alive = alive_;
    PopoverContext context{*watcher_,
                           *secureInput_,
                           services_.settings,
                           AppCapture::popoverTabFor(arguments_),
                           [alive, this](const core::ClipItem& item) {
                               if (alive.lock()) pasteFromPopover(item);
                           },
                           [alive, this] {
                               if (alive.lock()) quit();
                           }};
    popover_->setContent(popoverContent_(context));
}

bool AppDelegate::isPopoverShown() const {
    return popover_ && popover_->isVisible();
}

bool AppDelegate::statusItemVisible() const {
    const bool tray = services_.trayAvailable ? services_.trayAvailable()
                                              : QSystemTrayIcon::isSystemTrayAvailable();
    return statusItem_ && statusItem_->isVisible() && tray;
}

bool AppDelegate::hasVisibleWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget* w) { return w->isVisible(); });
}

void AppDelegate::reloadHistory() {
    watcher_->reload("");
}

void AppDelegate::togglePopover(std::optional<QPoint> clickPoint) {
    base::logf("status item clicked (popover shown={})", isPopoverShown() ? 1 : 0);
    if (isPopoverShown()) {
        popover_->close();
        return;
    }
    if (!statusItem_ || !popover_) return;
    // The app the user came from; while one of our windows is active, the one noted before.
    if (!services_.workspace.thisProgramIsActive())
        appBeforePopover_ = services_.workspace.frontmostApp();
    // The content is built at the first show: the launch need not wait for it, and a program
    // whose popover is never opened never holds it.
    ensurePopoverContent();
    const PopoverContent& content = popover_->content();
    // The list matches what the History search field shows.
    watcher_->reload(content.searchText ? content.searchText() : std::string());

    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryArea = primary ? primary->availableGeometry() : QRect(0, 0, 1280, 800);
    const QRect anchor = popoverAnchor(statusItem_->geometry(), clickPoint, primaryArea);
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    const QRect area = screen ? screen->availableGeometry() : primaryArea;
    popover_->setGeometry(popoverFrame(anchor, kPopoverSize, area));
    popover_->show();
    popover_->raise();
    popover_->activateWindow();
    if (content.focusSearch) content.focusSearch();
    services_.center.post(TourEvents::popoverDidShow, this);
    emit popoverShown();
}

void AppDelegate::pasteFromPopover(const core::ClipItem& item) {
    if (isPopoverShown()) popover_->close();
    const std::optional<platform::RunningApp> target = appBeforePopover_;
    if (target && !services_.workspace.isThisProgram(*target)) {
        services_.workspace.activate(*target);
        std::weak_ptr<char> alive = alive_;
        services_.scheduler.postAfter(kPopoverPasteDelay, [alive, item] {
            if (alive.lock()) PasteService::shared().paste(item, true);
        });
        return;
    }
    PasteService::shared().paste(item, true);
}

void AppDelegate::snipCompleted(const std::optional<core::ClipItem>& clip) {
    reloadHistory();
    if (!clip || !services_.settings.organizeAfterCapture()) return;
    std::weak_ptr<char> alive = alive_;
    services_.panels.showOrganize(*clip, OrganizeField::tags, [alive, this] {
        if (alive.lock()) reloadHistory();
    });
}

void AppDelegate::paletteHotKey(bool log) {
    if (log) base::log("palette hotkey fired");
    AppPanels& panels = services_.panels;
    if (panels.isPaletteVisible())
        panels.closePalette();
    else
        panels.showPalette();
}

void AppDelegate::caretPickerToggle() {
    AppPanels& panels = services_.panels;
    if (panels.isCaretPickerVisible())
        panels.closeCaretPicker();
    else
        panels.showCaretPicker();
}

bool AppDelegate::applicationShouldHandleReopen(bool visibleWindows) {
    base::logf("reopen event (visible windows={})", visibleWindows ? 1 : 0);
    AppPanels& panels = services_.panels;
    if (!statusItemVisible()) {
        // Without a tray the popover is the only way to History and Settings: open it at the
        // corner instead.
        if (!isPopoverShown()) togglePopover();
        return false;
    }
    const bool tourShown =
        services_.settings.defaults().boolean(kOnboardingShownKey).value_or(false);
    if (tourShown) {
        if (!panels.isPaletteVisible()) panels.showPalette();
        HUD::show("Quorvel is running in your menu bar \u00b7 Shift+Super+V opens this palette",
                  "menubar.arrow.up.rectangle");
    } else {
        panels.showTourIfNeeded();
    }
    return false;
}

void AppDelegate::quit() {
    base::log("quit");
    // exit(), not quit(): quit() asks every window to close first, and a panel that keeps
    // itself open would cancel it.
    QCoreApplication::exit(0);
}

}  // namespace app
