#include "app/shell/Popover.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/capture/ClipboardWatcher.h"

namespace app {

QRect popoverFrame(const QRect& anchor, const QSize& size, const QRect& available) {
    const QPoint centre = anchor.center();
    int x = centre.x() - size.width() / 2;
    const bool above = centre.y() > available.center().y();
    int y = above ? anchor.top() - size.height() : anchor.bottom() + 1;
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

QRect popoverAnchor(const QRect& iconGeometry, const std::optional<QPoint>& clickPoint,
                    const QRect& primaryAvailable) {
    if (!iconGeometry.isEmpty()) return iconGeometry;
    if (clickPoint) return QRect(*clickPoint, QSize(1, 1));
    return QRect(primaryAvailable.topRight(), QSize(1, 1));
}

PopoverWindow::PopoverWindow() : QWidget(nullptr, Qt::Popup) {
    setObjectName(QStringLiteral("popoverWindow"));
    setFixedSize(kPopoverSize);
    setLayout(new QVBoxLayout);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void PopoverWindow::setContent(PopoverContent content) {
    if (content_.widget) delete content_.widget;
    content_ = std::move(content);
    if (content_.widget) layout()->addWidget(content_.widget);
}

PopoverContent standInPopoverContent(const PopoverContext& context) {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("popoverStandIn"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(QStringLiteral("History"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("searchLineEdit"));
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setClearButtonEnabled(true);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("historyListWidget"));
    auto* quit = new QPushButton(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quitButton"));
    auto* bar = new QHBoxLayout;
    auto* note = new QLabel(QStringLiteral("The menu-bar window is not built yet"));
    note->setEnabled(false);
    bar->addWidget(note, 1);
    bar->addWidget(quit);
    layout->addWidget(title);
    layout->addWidget(search);
    layout->addWidget(list, 1);
    layout->addLayout(bar);

    ClipboardWatcher* watcher = &context.watcher;
    auto refill = [watcher, list] {
        list->clear();
        for (const core::ClipItem& item : watcher->items()) {
            auto* row = new QListWidgetItem(QString::fromStdString(item.preview()));
            row->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(item.id));
            list->addItem(row);
        }
    };
    refill();
    QObject::connect(watcher, &ClipboardWatcher::itemsChanged, list, refill);
    QObject::connect(search, &QLineEdit::textChanged, list,
                     [watcher](const QString& text) { watcher->reload(text.toStdString()); });
    auto onPaste = context.onPaste;
    QObject::connect(list, &QListWidget::itemClicked, list,
                     [watcher, onPaste](QListWidgetItem* row) {
                         const qlonglong id = row->data(Qt::UserRole).toLongLong();
                         for (const core::ClipItem& item : watcher->items())
                             if (item.id == id) {
                                 if (onPaste) onPaste(item);
                                 return;
                             }
                     });
    auto onQuit = context.onQuit;
    QObject::connect(quit, &QPushButton::clicked, root, [onQuit] {
        if (onQuit) onQuit();
    });

    PopoverContent content;
    content.widget = root;
    content.searchText = [search] { return search->text().toStdString(); };
    content.focusSearch = [search] { search->setFocus(Qt::PopupFocusReason); };
    return content;
}

}  // namespace app
