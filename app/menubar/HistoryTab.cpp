#include "app/menubar/HistoryTab.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/capture/ClipboardWatcher.h"
#include "app/cards/CardStyle.h"
#include "app/menubar/EmptyState.h"
#include "app/menubar/FolderPaths.h"
#include "app/menubar/PopoverStyle.h"
#include "core/ClipStore.h"

namespace app::menubar {

namespace {
constexpr int kThumbnailPixels = 2 * static_cast<int>(ClipRow::kThumbnailHeight);
}

HistoryTab::HistoryTab(ClipboardWatcher& watcher, core::ClipStore& store, const QString& searchText,
                       Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      watcher_(watcher),
      store_(store),
      callbacks_(std::move(callbacks)),
      search_(new QLineEdit(this)),
      stack_(new QStackedWidget(this)),
      list_(new PaintedList(*this, stack_)),
      empty_(new EmptyState(QStringLiteral("doc.on.clipboard"),
                            {{QStringLiteral("Copy something to get started"),
                              kit::font(kit::TextStyle::Body), kit::ColorToken::Secondary}},
                            stack_)),
      clear_(smallButton(QStringLiteral("Clear Unpinned"), this)),
      quit_(smallButton(QStringLiteral("Quit"), this)) {
    setObjectName(QStringLiteral("historyTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    search_->setObjectName(QStringLiteral("searchLineEdit"));
    search_->setPlaceholderText(QStringLiteral("Search clips…"));
    search_->setClearButtonEnabled(false);
    search_->setText(searchText);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 8, 8, 8);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);

    list_->setObjectName(QStringLiteral("historyList"));
    empty_->setObjectName(QStringLiteral("historyEmptyState"));
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    layout->addWidget(stack_, 1);
    layout->addWidget(new Divider(this));

    clear_->setObjectName(QStringLiteral("clearUnpinnedButton"));
    quit_->setObjectName(QStringLiteral("quitButton"));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(8, 8, 8, 8);
    footer->addWidget(clear_);
    footer->addStretch(1);
    footer->addWidget(quit_);
    layout->addLayout(footer);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (callbacks_.searchChanged) callbacks_.searchChanged(text);
    });
    connect(clear_, &QPushButton::clicked, this, [this] {
        store_.clearUnpinned();
        if (callbacks_.reload) callbacks_.reload();
    });
    connect(quit_, &QPushButton::clicked, this, [this] {
        if (callbacks_.quit) callbacks_.quit();
    });
    connect(&watcher_, &ClipboardWatcher::itemsChanged, this, &HistoryTab::refresh);
    ageTimer_.setInterval(1000);
    connect(&ageTimer_, &QTimer::timeout, list_, &PaintedList::repaintRows);
    refresh();
}

HistoryTab::~HistoryTab() = default;

bool HistoryTab::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

QImage HistoryTab::thumbnailFor(const core::ClipItem& item) {
    if (item.kind != core::ClipKind::image || !item.imagePath) return {};
    const auto cached = thumbnails_.find(*item.imagePath);
    if (cached != thumbnails_.end()) return cached->second;
    QImage scaled;
    if (auto thumb = CardStyle::thumbnail(*item.imagePath)) {
        scaled = thumb->image.height() > kThumbnailPixels
                     ? thumb->image.scaledToHeight(kThumbnailPixels, Qt::SmoothTransformation)
                     : thumb->image;
        // Drawn at most 44 points tall: the extra pixels serve high-density screens.
        scaled.setDevicePixelRatio(
            std::max(1.0, static_cast<double>(scaled.height()) / ClipRow::kThumbnailHeight));
    }
    // Misses are remembered too: a missing file is not read again at every keystroke.
    if (thumbnails_.size() > 400) thumbnails_.clear();
    thumbnails_.emplace(*item.imagePath, scaled);
    return scaled;
}

void HistoryTab::refresh() {
    const FolderPaths paths = FolderPaths::read(store_);
    std::vector<ClipRow> rows;
    rows.reserve(watcher_.items().size());
    for (const core::ClipItem& item : watcher_.items()) {
        if (item.name) continue;
        rows.emplace_back(item, paths.path(item.folderId), thumbnailFor(item));
    }
    rows_ = std::move(rows);
    heights_.clear();
    if (rows_.empty()) {
        // The test is on the raw text: a blank counts as a search.
        empty_->setLineText(0, search_->text().isEmpty()
                                   ? QStringLiteral("Copy something to get started")
                                   : QStringLiteral("No matches"));
        stack_->setCurrentWidget(empty_);
    } else {
        stack_->setCurrentWidget(list_);
    }
    list_->reload();
}

int HistoryTab::rowHeight(int row, int width) const {
    const auto found = heights_.find(row);
    if (found != heights_.end() && found->second.first == width) return found->second.second;
    const int height = rows_[static_cast<std::size_t>(row)].height(width);
    heights_[row] = {width, height};
    return height;
}

void HistoryTab::paintRow(QPainter& painter, int row, const QRect& rect, bool hovered) const {
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    rows_[static_cast<std::size_t>(row)].paint(painter, rect, kit::Theme::of(this), now, hovered);
}

ClipRow::Actions HistoryTab::actionsFor(const core::ClipItem& item) const {
    ClipRow::Actions actions;
    const Callbacks callbacks = callbacks_;
    actions.paste = [callbacks, item] {
        if (callbacks.paste) callbacks.paste(item);
    };
    actions.saveSnippet = [callbacks, item] {
        if (callbacks.saveSnippet) callbacks.saveSnippet(item);
    };
    actions.organize = [callbacks, item] {
        if (callbacks.organize) callbacks.organize(item);
    };
    actions.changed = [callbacks] {
        if (callbacks.reload) callbacks.reload();
    };
    return actions;
}

void HistoryTab::clickRow(int row, QPoint pos, int width) {
    if (row < 0 || row >= rowCount()) return;
    // Copy: the actions below may reload the list, which replaces the rows.
    const ClipRow clip = rows_[static_cast<std::size_t>(row)];
    const ClipRow::Actions actions = actionsFor(clip.item());
    if (clip.hitsPinButton(pos, width)) {
        ClipRow::togglePin(store_, clip.item(), actions);
    } else {
        actions.paste();
    }
}

Menu HistoryTab::rowMenu(int row) {
    if (row < 0 || row >= rowCount()) return {};
    const core::ClipItem item = rows_[static_cast<std::size_t>(row)].item();
    return ClipRow::menu(store_, item, actionsFor(item));
}

void HistoryTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ageTimer_.start();
}

void HistoryTab::hideEvent(QHideEvent* event) {
    ageTimer_.stop();
    QWidget::hideEvent(event);
}

}  // namespace app::menubar
