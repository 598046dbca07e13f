#include "app/menubar/RowMenu.h"

#include <QMenu>

#include "app/kit/Symbols.h"

namespace app::menubar {

MenuEntry MenuEntry::item(QString title, std::function<void()> action, bool destructive) {
    MenuEntry entry;
    entry.title = std::move(title);
    entry.action = std::move(action);
    entry.destructive = destructive;
    return entry;
}

MenuEntry MenuEntry::separator() {
    MenuEntry entry;
    entry.kind = Kind::Separator;
    return entry;
}

MenuEntry MenuEntry::submenu(QString title, std::vector<MenuEntry> children) {
    MenuEntry entry;
    entry.kind = Kind::Submenu;
    entry.title = std::move(title);
    entry.children = std::move(children);
    return entry;
}

namespace {

void describeInto(const Menu& menu, const QString& indent, QStringList& out) {
    for (const MenuEntry& entry : menu) {
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                out << indent + QStringLiteral("-");
                break;
            case MenuEntry::Kind::Submenu:
                out << indent + entry.title + QStringLiteral(">");
                describeInto(entry.children, indent + QStringLiteral("  "), out);
                break;
            case MenuEntry::Kind::Action:
                out << indent + entry.title;
                break;
        }
    }
}

void fill(QMenu* menu, const Menu& entries) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::Submenu:
                fill(menu->addMenu(entry.title), entry.children);
                break;
            case MenuEntry::Kind::Action: {
                QAction* action = menu->addAction(entry.title);
                if (!entry.symbol.isEmpty())
                    action->setIcon(kit::symbols::icon(entry.symbol, entry.symbolColor));
                // Queued: the action may rebuild the list the menu was opened from.
                const auto run = entry.action;
                QObject::connect(action, &QAction::triggered, menu, [run, menu] {
                    if (!run) return;
                    QMetaObject::invokeMethod(
                        menu->parentWidget() ? static_cast<QObject*>(menu->parentWidget())
                                             : static_cast<QObject*>(menu),
                        [run] { run(); }, Qt::QueuedConnection);
                });
                break;
            }
        }
    }
}

}  // namespace

QStringList describe(const Menu& menu) {
    QStringList out;
    describeInto(menu, QString(), out);
    return out;
}

const MenuEntry* find(const Menu& menu, const QStringList& titles) {
    const Menu* level = &menu;
    const MenuEntry* found = nullptr;
    for (const QString& title : titles) {
        found = nullptr;
        for (const MenuEntry& entry : *level) {
            if (entry.kind != MenuEntry::Kind::Separator && entry.title == title) {
                found = &entry;
                break;
            }
        }
        if (!found) return nullptr;
        level = &found->children;
    }
    return found;
}

bool trigger(const Menu& menu, const QStringList& titles) {
    const MenuEntry* entry = find(menu, titles);
    if (!entry || entry->kind != MenuEntry::Kind::Action || !entry->action) return false;
    entry->action();
    return true;
}

QMenu* buildMenu(const Menu& entries, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(menu, entries);
    return menu;
}

void popUp(const Menu& entries, QWidget* parent, QPoint globalPos) {
    if (entries.empty()) return;
    buildMenu(entries, parent)->popup(globalPos);
}

}  // namespace app::menubar
