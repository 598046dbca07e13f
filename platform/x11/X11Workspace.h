#pragma once
// The Workspace over EWMH, on an X connection of its own (the display in DISPLAY).
//
// Frontmost: the backend follows _NET_ACTIVE_WINDOW on the root window (property-change events,
// read from the event loop through a socket notifier when a QCoreApplication exists, and read
// afresh at every query) and keeps the last active window whose _NET_WM_PID is not this
// process. Without a window manager there is no _NET_ACTIVE_WINDOW; the window holding the
// input focus (its top-level) stands in.
//
// App id: _GTK_APPLICATION_ID, else _KDE_NET_WM_DESKTOP_FILE, else the desktop file whose
// StartupWMClass is the window's class (or instance), else a desktop file named after the class
// or instance, else the WM_CLASS class itself. Name: the desktop file's Name in the message
// locale (LC_ALL, LC_MESSAGES, LANG), else its plain Name, else the class.
// Icons come from the desktop file's Icon key. Desktop files are read from $XDG_DATA_HOME and
// $XDG_DATA_DIRS ("applications" folders), once, at first use.
//
// activate(): a _NET_ACTIVE_WINDOW request to the window manager (as a pager does, so focus
// stealing prevention lets it through); without a window manager, raise and focus.
//
// openUrl() and openFile() hand a web address or a file URL to QDesktopServices (the desktop's
// opener); nothing is executed here.
//
// Reduce Motion comes from the given source (the desktop settings the application reads); with
// none it is off.
//
// Identity type; GUI thread only. Without a display every query answers "nothing" and
// activate() fails.

#include <functional>
#include <memory>

#include "platform/Workspace.h"

namespace platform::x11 {

class X11Workspace final : public Workspace {
public:
    explicit X11Workspace(std::function<bool()> reduceMotionSource = {});
    ~X11Workspace() override;
    X11Workspace(const X11Workspace&) = delete;
    X11Workspace& operator=(const X11Workspace&) = delete;

    // False when the X display could not be opened.
    bool connected() const;

    std::optional<RunningApp> frontmostApp() override;
    bool thisProgramIsActive() override;
    std::optional<std::uint64_t> activeOwnWindow() override;
    bool isThisProgram(const RunningApp& app) const override;
    bool activate(const RunningApp& app) override;
    std::optional<std::string> iconForAppId(const std::string& appId) override;
    bool reduceMotion() override;
    bool openUrl(const std::string& url) override;
    bool openFile(const std::string& path) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
