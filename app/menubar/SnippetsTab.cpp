#include "app/menubar/SnippetsTab.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "app/capture/ClipboardWatcher.h"
#include "app/exchange/SnippetImport.h"
#include "app/feedback/HUD.h"
#include "app/kit/Shapes.h"
#include "app/menubar/EmptyState.h"
#include "app/menubar/FolderPaths.h"
#include "app/menubar/PopoverStyle.h"
#include "app/menubar/ThemedText.h"
#include "core/ClipStore.h"

namespace app::menubar {

namespace {

constexpr double kLeading = 12;
constexpr double kTrailing = 12;
constexpr int kHeaderHeight = 24;
constexpr double kVertical = 5;

QFont nameFont() {
    return kit::font(13, kit::Weight::Semibold);
}
QFont previewFont() {
    return kit::font(kit::TextStyle::Caption);
}
QFont badgeFont() {
    return kit::font(kit::TextStyle::Caption2, kit::Design::Monospaced);
}
QFont headerFont() {
    return kit::font(11, kit::Weight::Semibold);
}

}  // namespace

SnippetsTab::SnippetsTab(ClipboardWatcher& watcher, core::ClipStore& store, SnippetImport& importer,
                         Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      watcher_(watcher),
      store_(store),
      importer_(importer),
      callbacks_(std::move(callbacks)),
      stack_(new QStackedWidget(this)),
      list_(new PaintedList(*this, stack_)),
      empty_(new EmptyState(
          QStringLiteral("bookmark"),
          {{QStringLiteral("Right-click a history item →\n“Save as Snippet…”"),
            kit::font(kit::TextStyle::Body), kit::ColorToken::Secondary},
           {QStringLiteral("Placeholders: {date}, {clipboard}, {cursor}, {stowbox offset=1}, {x | "
                           "uppercase}"),
            kit::font(kit::TextStyle::Caption2), kit::ColorToken::Tertiary}},
          stack_)),
      import_(smallButton(QStringLiteral("Import…"), this)) {
    setObjectName(QStringLiteral("snippetsTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    list_->setObjectName(QStringLiteral("snippetList"));
    empty_->setObjectName(QStringLiteral("snippetsEmptyState"));
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    layout->addWidget(stack_, 1);
    layout->addWidget(new Divider(this));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(8);
    import_->setObjectName(QStringLiteral("importButton"));
    bar->addWidget(import_, 0, Qt::AlignVCenter);
    bar->addWidget(
        new ThemedText(QStringLiteral("Raycast \u00b7 Espanso \u00b7 TextExpander"),
                       kit::font(kit::TextStyle::Caption2), kit::ColorToken::Tertiary, this),
        0, Qt::AlignVCenter);
    bar->addStretch(1);
    layout->addLayout(bar);
    connect(import_, &QPushButton::clicked, this, &SnippetsTab::runImport);
    connect(&watcher_, &ClipboardWatcher::itemsChanged, this, &SnippetsTab::rebuild);
    rebuild();
}

SnippetsTab::~SnippetsTab() = default;

std::vector<SnippetsTab::Row> SnippetsTab::sections(const std::vector<core::ClipItem>& snippets,
                                                    const std::vector<core::ClipFolder>& folders) {
    std::vector<Row> rows;
    bool unfiled = false;
    for (const core::ClipItem& item : snippets) {
        if (item.folderId) continue;
        if (!unfiled) rows.push_back({true, QStringLiteral("Snippets"), {}});
        unfiled = true;
        rows.push_back({false, {}, item});
    }
    const FolderPaths paths(folders);
    for (const core::ClipFolder& folder : folders) {
        bool any = false;
        for (const core::ClipItem& item : snippets) {
            if (item.folderId != folder.id) continue;
            if (!any)
                rows.push_back({true,
                                QString::fromStdString(paths.path(folder.id).value_or(folder.name)),
                                {}});
            any = true;
            rows.push_back({false, {}, item});
        }
    }
    return rows;
}

bool SnippetsTab::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

void SnippetsTab::rebuild() {
    const std::vector<core::ClipItem> snippets = store_.fetchSnippets();
    rows_ = sections(snippets, store_.folders());
    // Snippets filed only in pinboards that are gone list nothing, yet they exist: the empty
    // list, not the explanation of how to make one.
    stack_->setCurrentWidget(snippets.empty() ? static_cast<QWidget*>(empty_) : list_);
    list_->reload();
}

bool SnippetsTab::isInteractive(int row) const {
    return row >= 0 && row < rowCount() && !rows_[static_cast<std::size_t>(row)].header;
}

int SnippetsTab::rowHeight(int row, int) const {
    if (rows_[static_cast<std::size_t>(row)].header) return kHeaderHeight;
    const double height = QFontMetricsF(nameFont()).height() + 2 +
                          QFontMetricsF(previewFont()).height() + 2 * kVertical;
    return static_cast<int>(std::ceil(height));
}

void SnippetsTab::paintRow(QPainter& painter, int index, const QRect& rect, bool hovered) const {
    const Row& row = rows_[static_cast<std::size_t>(index)];
    const kit::Theme theme = kit::Theme::of(this);
    const double right = rect.right() - kTrailing;
    if (row.header) {
        const QFont font = headerFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(theme.resolve(kit::ColorToken::Secondary));
        painter.drawText(QPointF(rect.left() + kLeading, rect.bottom() - 5 - metrics.descent()),
                         kit::elideTail(row.title, font, right - rect.left() - kLeading));
        return;
    }
    if (hovered) {
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect).adjusted(4, 1, -4, -1), 6),
                         theme.resolve(kit::Color(kit::ColorToken::Primary, 0.06)));
    }
    const core::ClipItem& item = row.item;
    double x = rect.left() + kLeading;
    double y = rect.top() + kVertical;
    const QFont name = nameFont();
    const QFontMetricsF nameMetrics(name);
    // The badge keeps its room; the name is cut first.
    double badgeWidth = 0;
    QString keyword;
    const QFont badge = badgeFont();
    const QFontMetricsF badgeMetrics(badge);
    if (item.keyword) {
        keyword = kit::elideTail(QString::fromStdString(*item.keyword), badge, (right - x) / 2);
        badgeWidth = badgeMetrics.horizontalAdvance(keyword) + 8;
    }
    const QString shownName = kit::elideTail(QString::fromStdString(item.name.value_or("")), name,
                                             right - x - (badgeWidth > 0 ? badgeWidth + 6 : 0));
    painter.setFont(name);
    painter.setPen(theme.resolve(kit::ColorToken::Primary));
    painter.drawText(QPointF(x, y + nameMetrics.ascent()), shownName);
    if (item.keyword) {
        const double bx = x + nameMetrics.horizontalAdvance(shownName) + 6;
        const double bh = badgeMetrics.height();
        const QRectF box(bx, y + (nameMetrics.height() - bh) / 2, badgeWidth, bh);
        painter.fillPath(kit::continuousRoundedRect(box, 3),
                         theme.resolve(kit::Color(kit::ColorToken::Secondary, 0.15)));
        painter.setFont(badge);
        painter.drawText(QPointF(bx + 4, box.top() + badgeMetrics.ascent()), keyword);
    }
    y += nameMetrics.height() + 2;
    const QFont preview = previewFont();
    const QFontMetricsF previewMetrics(preview);
    painter.setFont(preview);
    painter.setPen(theme.resolve(kit::ColorToken::Secondary));
    QString text = QString::fromStdString(item.preview());
    text = text.section(QLatin1Char('\n'), 0, 0) +
           (text.contains(QLatin1Char('\n')) ? QStringLiteral("…") : QString());
    painter.drawText(QPointF(x, y + previewMetrics.ascent()),
                     kit::elideTail(text, preview, right - x));
}

void SnippetsTab::clickRow(int row, QPoint, int) {
    if (!isInteractive(row)) return;
    const core::ClipItem item = rows_[static_cast<std::size_t>(row)].item;
    if (callbacks_.paste) callbacks_.paste(item);
}

Menu SnippetsTab::rowMenu(int row) {
    if (!isInteractive(row)) return {};
    const core::ClipItem item = rows_[static_cast<std::size_t>(row)].item;
    const Callbacks callbacks = callbacks_;
    core::ClipStore* store = &store_;
    Menu menu;
    menu.push_back(MenuEntry::item(QStringLiteral("Paste"), [callbacks, item] {
        if (callbacks.paste) callbacks.paste(item);
    }));
    menu.push_back(MenuEntry::item(QStringLiteral("Edit…"), [callbacks, item] {
        if (callbacks.edit) callbacks.edit(item);
    }));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::item(
        QStringLiteral("Delete"),
        [callbacks, store, id = item.id] {
            store->deleteClip(id);
            if (callbacks.reload) callbacks.reload();
        },
        true));
    return menu;
}

void SnippetsTab::importFinished(int count, SnippetsTab* tab, const std::function<void()>& reload) {
    if (count >= 1) {
        HUD::show("Imported " + std::to_string(count) + " snippets", "square.and.arrow.down");
    } else {
        HUD::show("No snippets found", "questionmark");
    }
    if (tab) tab->rebuild();
    if (reload) reload();
}

void SnippetsTab::runImport() {
    QPointer<SnippetsTab> self(this);
    const std::function<void()> reload = callbacks_.reload;
    importer_.run([self, reload](int count) { importFinished(count, self.data(), reload); });
}

}  // namespace app::menubar
