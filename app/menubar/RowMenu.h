#pragma once
// RowMenu: a context menu as data. The tabs build a row's menu as a list of entries (title,
// optional icon, destructive mark, action or submenu), which tests read and trigger directly;
// popUp() turns the list into a QMenu only when a person opens it. Menus never block: they are
// shown with popup(), so no nested event loop runs inside a row's handler.
//
// Values; main thread only.

#include <functional>
#include <vector>

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace app::menubar {

struct MenuEntry {
    enum class Kind { Action, Separator, Submenu };
    Kind kind = Kind::Action;
    QString title;
    QString symbol;  // system symbol name of the icon, empty for none
    QColor symbolColor;
    bool destructive = false;
    std::function<void()> action;
    std::vector<MenuEntry> children;

    static MenuEntry item(QString title, std::function<void()> action, bool destructive = false);
    static MenuEntry separator();
    static MenuEntry submenu(QString title, std::vector<MenuEntry> children);
};

using Menu = std::vector<MenuEntry>;

// The titles in order, separators as "-", submenus as "Title>" followed by their titles
// indented with two spaces; for tests and logs.
QStringList describe(const Menu& menu);
// The entry reached by following `titles` (a submenu's title, then its item's), or null.
const MenuEntry* find(const Menu& menu, const QStringList& titles);
// Runs the entry's action; false when there is no such entry.
bool trigger(const Menu& menu, const QStringList& titles);

// Builds the QMenu (owned by `parent`, deleted when it closes).
QMenu* buildMenu(const Menu& menu, QWidget* parent);
// Shows the menu at a global position without blocking.
void popUp(const Menu& menu, QWidget* parent, QPoint globalPos);

}  // namespace app::menubar
