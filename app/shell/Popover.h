#pragma once
// The menu-bar popover's window and what it holds. The window is a Qt::Popup of 380 x 480,
// made once and shown under the tray icon; a click outside it (also on the icon) closes it.
// Its content comes from a factory, so the menu-bar window is built by its own component and
// the shell needs only what the popover's show asks of it: the History search text and the
// search field's focus.
//
// popoverFrame() and popoverAnchor() are the pure placement rules.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "core/ClipItem.h"

namespace app {

class AppSettings;
class ClipboardWatcher;
class SecureInputMonitor;

inline constexpr QSize kPopoverSize{380, 480};

// Where the popover goes: centred under the anchor, or above it when the anchor sits in the
// lower half of the available area (a panel at the bottom of the screen), then moved inside
// `available` as far as needed.
QRect popoverFrame(const QRect& anchor, const QSize& size, const QRect& available);
// The anchor of a show: the tray icon's geometry when it has one (a tray that appears later
// docks the icon, so this is asked at each show), else the pointer of the click, else the top
// right corner of `primaryAvailable`.
QRect popoverAnchor(const QRect& iconGeometry, const std::optional<QPoint>& clickPoint,
                    const QRect& primaryAvailable);

// What the popover's content is built with.
struct PopoverContext {
    ClipboardWatcher& watcher;
    SecureInputMonitor& secureInput;
    AppSettings& settings;
    std::int64_t initialTab = 0;
    std::function<void(const core::ClipItem&)> onPaste;
    std::function<void()> onQuit;
};

struct PopoverContent {
    // Taken over by the popover window.
    QWidget* widget = nullptr;
    // The History search text (the popover's show reloads the list with it).
    std::function<std::string()> searchText;
    std::function<void()> focusSearch;
};

using PopoverFactory = std::function<PopoverContent(const PopoverContext&)>;

// Until the menu-bar window exists: a search field, the history list (a click on a row pastes
// it) and a Quit button.
PopoverContent standInPopoverContent(const PopoverContext& context);

class PopoverWindow : public QWidget {
public:
    PopoverWindow();
    // Replaces the content (the window takes the widget).
    void setContent(PopoverContent content);
    const PopoverContent& content() const { return content_; }

private:
    PopoverContent content_;
};

}  // namespace app
