#pragma once
// AppDelegate: the program's presence on the desktop. Its launch applies the appearance, starts
// the clipboard watcher, the secure-input monitor and the focus tracker, puts the tray icon up
// (its left click toggles the popover, its menu holds "Quit Quorvel"), makes the popover once,
// registers the four global hot keys, starts the services the settings turn on, offers the tour
// and acts on "--tour", "--picker" and "--popover". It pastes what the user picks in the
// popover into the app the user came from, and answers a second launch (reopen).
//
// Collaborators come by reference (the watcher's services, the secure-input probe, the
// workspace, the key sender, the scheduler, the hot-key registry, the settings and the panels'
// seam), so the logic runs on fakes; the installed services it reaches through shared() (paste
// service, paste stack, OCR, expander, screenshot watcher) must be installed before launch.
//
// Identity type; made once by main, lives until the process ends. Main thread only: launch,
// the tray's actions, the hot-key and double-tap handlers, and every delayed step run there;
// delayed steps and handlers do nothing once the delegate is gone.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/capture/ClipboardWatcher.h"
#include "app/shell/Popover.h"
#include "platform/Workspace.h"

class QSystemTrayIcon;
class QMenu;

namespace base {
class NotificationCenter;
}
namespace platform {
class FocusTracker;
class KeySender;
class Scheduler;
class SecureInputProbe;
}  // namespace platform

namespace app {

class AppPanels;
class AppSettings;
class HotKeyCenter;
class SecureInputMonitor;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Delay between re-activating the app the user came from and pasting into it.
    static constexpr double kPopoverPasteDelay = 0.25;
    // Delay of "--picker" and "--popover".
    static constexpr double kLaunchSwitchDelay = 0.5;

    struct Services {
        ClipboardWatcher::Services watcher;
        ClipboardWatcher::Hooks watcherHooks;
        platform::SecureInputProbe& secureInputProbe;
        // Followed from launch on (secure input, the caret picker); none in tests.
        platform::FocusTracker* focusTracker;
        platform::Workspace& workspace;
        platform::KeySender& keys;
        platform::Scheduler& scheduler;
        HotKeyCenter& hotKeys;
        AppSettings& settings;
        AppPanels& panels;
        base::NotificationCenter& center;
        // Whether a tray host shows the icon, asked at each use (a tray may come later);
        // empty: QSystemTrayIcon's answer.
        std::function<bool()> trayAvailable = {};
    };

    // `arguments` is the process's argument list; `popoverContent` builds the popover's content
    // (empty: the stand-in).
    AppDelegate(Services services, std::vector<std::string> arguments,
                PopoverFactory popoverContent = {});
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence; once.
    void applicationDidFinishLaunching();
    // A second launch of the program while this one runs. Answers false.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // The tray icon's left click (with the pointer's position) and "--popover".
    void togglePopover(std::optional<QPoint> clickPoint = std::nullopt);
    // The popover's paste callback.
    void pasteFromPopover(const core::ClipItem& item);
    // The screen snip's completion.
    void snipCompleted(const std::optional<core::ClipItem>& clip);
    // Ends the event loop (the process then exits 0).
    void quit();

    // The hot-key handlers.
    void paletteHotKey(bool log = true);
    void caretPickerToggle();

    // Whether any window of the program is on screen.
    static bool hasVisibleWindows();

    // State, for the launch log, the reopen and tests.
    bool isPopoverShown() const;
    bool statusItemVisible() const;
    const std::optional<platform::RunningApp>& appBeforePopover() const {
        return appBeforePopover_;
    }
    ClipboardWatcher& watcher() const { return *watcher_; }
    SecureInputMonitor& secureInput() const { return *secureInput_; }
    PopoverWindow* popover() const { return popover_.data(); }
    QSystemTrayIcon* statusItem() const { return statusItem_; }

signals:
    void popoverShown();

private:
    void reloadHistory();
    void buildStatusItem();
    void buildPopover();
    void ensurePopoverContent();
    void installQuitKeys();
    bool hasSwitch(const char* name) const;

    Services services_;
    std::vector<std::string> arguments_;
    PopoverFactory popoverContent_;

    // Fields in the order the design declares them.
    QSystemTrayIcon* statusItem_ = nullptr;
    QPointer<PopoverWindow> popover_;
    std::unique_ptr<ClipboardWatcher> watcher_;
    std::unique_ptr<SecureInputMonitor> secureInput_;
    std::optional<platform::RunningApp> appBeforePopover_;

    std::unique_ptr<QMenu> statusMenu_;
    bool launched_ = false;
    // Expires with the delegate; delayed steps lock it on the main thread.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace app
