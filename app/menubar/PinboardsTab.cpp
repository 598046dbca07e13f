#include "app/menubar/PinboardsTab.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <unordered_map>

#include "app/capture/ClipboardWatcher.h"
#include "app/cards/CardStyle.h"
#include "app/feedback/HUD.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/menubar/EmptyState.h"
#include "app/menubar/FolderPaths.h"
#include "app/menubar/PopoverStyle.h"
#include "core/ClipStore.h"

namespace app::menubar {

namespace {
constexpr int kRowHeight = 26;
constexpr double kLeading = 12;
constexpr double kTrailing = 12;
constexpr double kIconSize = 15;
}  // namespace

PinboardsTab::PinboardsTab(ClipboardWatcher& watcher, core::ClipStore& store, Callbacks callbacks,
                           QWidget* parent)
    : QWidget(parent),
      watcher_(watcher),
      store_(store),
      callbacks_(std::move(callbacks)),
      stack_(new QStackedWidget(this)),
      list_(new PaintedList(*this, stack_)),
      empty_(new EmptyState(
          QStringLiteral("folder"),
          {{QStringLiteral("No pinboards yet"), kit::font(kit::TextStyle::Body),
            kit::ColorToken::Secondary},
           {QStringLiteral("File a clip via “Tags & Pinboard…” —\npaths like Work/Clients create "
                           "levels."),
            kit::font(kit::TextStyle::Caption2), kit::ColorToken::Tertiary}},
          stack_)),
      newButton_(smallButton(QStringLiteral("New Pinboard…"), this)) {
    setObjectName(QStringLiteral("pinboardsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    list_->setObjectName(QStringLiteral("pinboardList"));
    empty_->setObjectName(QStringLiteral("pinboardsEmptyState"));
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    layout->addWidget(stack_, 1);
    layout->addWidget(new Divider(this));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    newButton_->setObjectName(QStringLiteral("newPinboardButton"));
    bar->addWidget(newButton_);
    bar->addStretch(1);
    layout->addLayout(bar);
    connect(newButton_, &QPushButton::clicked, this,
            [this] { present(FolderSheetMode::create()); });
    connect(&watcher_, &ClipboardWatcher::itemsChanged, this, &PinboardsTab::rebuild);
    rebuild();
}

PinboardsTab::~PinboardsTab() = default;

std::vector<std::pair<core::ClipFolder, int>> PinboardsTab::flattened(
    const std::vector<core::ClipFolder>& folders) {
    std::unordered_map<int64_t, std::vector<const core::ClipFolder*>> children;
    std::vector<const core::ClipFolder*> top;
    for (const core::ClipFolder& folder : folders) {
        if (folder.parentId)
            children[*folder.parentId].push_back(&folder);
        else
            top.push_back(&folder);
    }
    std::vector<std::pair<core::ClipFolder, int>> out;
    // Iterative walk; a parent cycle among live pinboards is never reached from the top level,
    // and each pinboard is listed once.
    std::vector<std::pair<const core::ClipFolder*, int>> stack;
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, 0);
    std::unordered_map<int64_t, bool> listed;
    while (!stack.empty()) {
        auto [folder, depth] = stack.back();
        stack.pop_back();
        if (listed[folder->id]) continue;
        listed[folder->id] = true;
        out.emplace_back(*folder, depth);
        const auto found = children.find(folder->id);
        if (found == children.end()) continue;
        for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

QString PinboardsTab::symbolFor(int depth) {
    return depth == 0 ? QStringLiteral("folder.fill") : QStringLiteral("folder");
}

bool PinboardsTab::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

void PinboardsTab::rebuild() {
    const FolderPaths paths = FolderPaths::read(store_);
    std::vector<Row> rows;
    for (auto& [folder, depth] : flattened(paths.folders())) {
        Row row;
        row.path = paths.path(folder.id).value_or(folder.name);
        row.count = store_.clipCount(folder.id);
        row.color = CardStyle::folderColor(folder, row.path);
        row.folder = folder;
        row.depth = depth;
        rows.push_back(std::move(row));
    }
    rows_ = std::move(rows);
    stack_->setCurrentWidget(rows_.empty() ? static_cast<QWidget*>(empty_) : list_);
    list_->reload();
}

int PinboardsTab::rowHeight(int, int) const {
    return kRowHeight;
}

void PinboardsTab::paintRow(QPainter& painter, int index, const QRect& rect, bool hovered) const {
    const Row& row = rows_[static_cast<std::size_t>(index)];
    const kit::Theme theme = kit::Theme::of(this);
    if (hovered) {
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect).adjusted(4, 1, -4, -1), 6),
                         theme.resolve(kit::Color(kit::ColorToken::Primary, 0.06)));
    }
    double x = rect.left() + kLeading + kIndent * row.depth;
    const double midY = rect.top() + rect.height() / 2.0;
    paintDrawnSymbol(painter, QRectF(x, midY - kIconSize / 2, kIconSize, kIconSize),
                     symbolFor(row.depth), theme.resolve(row.color));
    x += kIconSize + 6;
    const double right = rect.right() - kTrailing;
    double countWidth = 0;
    if (row.count >= 1) {
        const QFont font = kit::font(kit::TextStyle::Caption);
        const QString count = QLocale().toString(static_cast<qlonglong>(row.count));
        const QFontMetricsF metrics(font);
        countWidth = metrics.horizontalAdvance(count);
        painter.setFont(font);
        painter.setPen(theme.resolve(kit::ColorToken::Secondary));
        painter.drawText(QPointF(right - countWidth, midY + metrics.ascent() / 2 - 1), count);
        countWidth += 8;
    }
    const QFont font = kit::font(kit::TextStyle::Body);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(theme.resolve(kit::ColorToken::Primary));
    const QString name =
        kit::elideTail(QString::fromStdString(row.folder.name), font, right - countWidth - x);
    painter.drawText(QPointF(x, midY + metrics.ascent() / 2 - 1), name);
}

void PinboardsTab::present(const FolderSheetMode& mode) {
    if (!callbacks_.presentSheet) return;
    QPointer<PinboardsTab> self(this);
    callbacks_.presentSheet(mode, [self] {
        if (self) self->changed();
    });
}

void PinboardsTab::changed() {
    rebuild();
    if (callbacks_.reload) callbacks_.reload();
}

Menu PinboardsTab::rowMenu(int index) {
    if (index < 0 || index >= rowCount()) return {};
    const core::ClipFolder folder = rows_[static_cast<std::size_t>(index)].folder;
    QPointer<PinboardsTab> self(this);
    core::ClipStore* store = &store_;
    Menu colors;
    colors.push_back(MenuEntry::item(QStringLiteral("Automatic"), [self, store, id = folder.id] {
        store->setFolderColor(id, std::nullopt);
        if (self) self->rebuild();
    }));
    colors.push_back(MenuEntry::separator());
    const kit::Theme theme = kit::Theme::of(this);
    for (const kit::NamedColor& named : CardStyle::namedColors()) {
        QString title = named.name;
        if (!title.isEmpty()) title[0] = title[0].toUpper();
        MenuEntry entry = MenuEntry::item(title, [self, store, id = folder.id, name = named.name] {
            store->setFolderColor(id, name.toStdString());
            if (self) self->rebuild();
        });
        entry.symbol = QStringLiteral("circle.fill");
        entry.symbolColor = theme.resolve(named.color);
        colors.push_back(std::move(entry));
    }
    Menu menu;
    menu.push_back(MenuEntry::item(QStringLiteral("New Subfolder…"), [self, folder] {
        if (self) self->present(FolderSheetMode::create(folder));
    }));
    menu.push_back(MenuEntry::item(QStringLiteral("Rename…"), [self, folder] {
        if (self) self->present(FolderSheetMode::rename(folder));
    }));
    menu.push_back(MenuEntry::item(QStringLiteral("Move…"), [self, folder] {
        if (self) self->present(FolderSheetMode::move(folder));
    }));
    menu.push_back(MenuEntry::submenu(QStringLiteral("Color"), std::move(colors)));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::item(
        QStringLiteral("Delete"),
        [self, store, id = folder.id] {
            store->deleteFolder(id);
            HUD::show("Pinboard deleted — clips kept", "folder.badge.minus");
            if (self) self->changed();
        },
        true));
    return menu;
}

}  // namespace app::menubar
