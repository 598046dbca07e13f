#pragma once
// The few X11 calls the kit's own windows need, behind plain types: EWMH window states for
// floating panels, activating one of our panels, and whether a compositing or window manager
// runs, and where a window lies (the screen our panels open on). Everything else about other
// applications' windows is the Workspace's business (platform/Workspace.h). The xcb connection is
// Qt's own. Every call does nothing (or answers "no") when the application does not run on the xcb
// platform, as under QT_QPA_PLATFORM=offscreen.
//
// Free functions; main thread only (they share Qt's connection).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit::x11 {

using WindowId = std::uint32_t;

// True when the application runs on X11 with a live connection.
bool available();

// A compositing manager owns _NET_WM_CM_S<screen>.
bool compositorRunning();
// A window manager announces itself through _NET_SUPPORTING_WM_CHECK.
bool windowManagerRunning();

enum class WindowType { Utility, PopupMenu, Notification };

// Before the window is mapped: on every desktop (_NET_WM_DESKTOP all, sticky), above normal
// windows, out of the task bar and the pager, and of the given type.
void setFloatingPanelProperties(WindowId window, WindowType type);

// Asks the window manager to activate our own `window` (as a pager would, so that
// focus-stealing prevention lets it through); without a window manager raises it and gives it
// the input focus.
bool activateOwnWindow(WindowId window);

// Where a window lies on the screen (its root coordinates and size), when it exists.
struct WindowFrame {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<WindowFrame> windowFrame(WindowId window);

// The atom names in a window's _NET_WM_STATE and its _NET_WM_DESKTOP, for tests.
std::vector<std::string> netWmState(WindowId window);
std::optional<std::uint32_t> netWmDesktop(WindowId window);

}  // namespace kit::x11
