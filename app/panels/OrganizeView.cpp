#include "app/panels/OrganizeView.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <unordered_set>

#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"
#include "base/Text.h"
#include "core/ClipStore.h"

namespace app {

namespace {

constexpr int kPadding = 14;
constexpr int kSpacing = 10;

QFont titleFont() {
    return kit::font(kit::TextStyle::Headline);
}
QFont previewFont() {
    return kit::font(kit::TextStyle::Caption);
}

// The title and the preview are painted by the form, so their colours follow the appearance.
class TextSpace final : public QWidget {
public:
    TextSpace(int height, QWidget* parent) : QWidget(parent) { setFixedHeight(height); }
};

std::optional<std::string> pathOf(core::ClipStore& store, std::optional<int64_t> id) {
    if (!id) return std::nullopt;
    for (const core::ClipFolder& folder : store.folders()) {
        if (folder.id == *id) return store.path(folder);
    }
    return std::nullopt;
}

}  // namespace

OrganizeView::OrganizeView(core::ClipStore& store, core::ClipItem item, QString dismissLabel,
                           Field initialFocus, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent),
      store_(store),
      item_(std::move(item)),
      onDone_(std::move(onDone)),
      tags_(new QLineEdit(this)),
      folder_(new QLineEdit(this)),
      dismiss_(new QPushButton(dismissLabel, this)),
      save_(new QPushButton(QStringLiteral("Save"), this)),
      preview_(QString::fromStdString(item_.preview())) {
    setObjectName(QStringLiteral("organizeView"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    const double textWidth = kWidth - 2 * kPadding;
    const int titleHeight = static_cast<int>(std::ceil(QFontMetricsF(titleFont()).height()));
    const kit::TextBlock preview = kit::layoutText(preview_, previewFont(), textWidth, 2);
    layout->addWidget(new TextSpace(titleHeight, this));
    layout->addWidget(new TextSpace(
        static_cast<int>(
            std::ceil(std::max(preview.size.height(), QFontMetricsF(previewFont()).height()))),
        this));
    tags_->setObjectName(QStringLiteral("tagsLineEdit"));
    tags_->setPlaceholderText(QStringLiteral("Tags (comma separated, e.g. receipts, work)"));
    folder_->setObjectName(QStringLiteral("pinboardLineEdit"));
    folder_->setPlaceholderText(QStringLiteral("Pinboard (e.g. Work/Clients — clear to un-file)"));
    layout->addWidget(tags_);
    layout->addWidget(folder_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    dismiss_->setObjectName(QStringLiteral("dismissButton"));
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setDefault(true);
    for (QPushButton* button : {dismiss_, save_}) button->setAutoDefault(false);
    buttons->addWidget(dismiss_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    // Filled from the clip as the form comes up.
    QStringList tags;
    for (const std::string& tag : item_.tags) tags << QString::fromStdString(tag);
    tags_->setText(tags.join(QStringLiteral(", ")));
    if (auto path = pathOf(store_, item_.folderId)) {
        filledFolderText_ = *path;
        folder_->setText(QString::fromStdString(*path));
    }
    connect(dismiss_, &QPushButton::clicked, this, &OrganizeView::dismiss);
    connect(save_, &QPushButton::clicked, this, &OrganizeView::save);
    QLineEdit* focus = initialFocus == Field::pinboard ? folder_ : tags_;
    QTimer::singleShot(kFocusDelayMs, focus, [focus] { focus->setFocus(Qt::OtherFocusReason); });
}

void OrganizeView::save() {
    if (done_) return;
    done_ = true;
    // Pieces are split at every comma and empty ones dropped; the store trims and lower-cases.
    std::vector<std::string> pieces;
    for (const QString& piece : tags_->text().split(QLatin1Char(','), Qt::SkipEmptyParts))
        pieces.push_back(piece.toStdString());
    store_.setTags(item_.id, pieces);

    const std::string raw = folder_->text().toStdString();
    const std::string path = base::text::trimSpacesAndTabs(raw);
    if (path.empty()) {
        if (item_.folderId) store_.setFolder(item_.id, std::nullopt);
    } else if (!(item_.folderId && !filledFolderText_.empty() && raw == filledFolderText_)) {
        const core::ClipFolder folder = store_.folder(path);
        // A path with no level name has no pinboard: the clip keeps the one it has.
        if (folder.id != 0) store_.setFolder(item_.id, folder.id);
    }
    if (onDone_) onDone_();
}

void OrganizeView::dismiss() {
    if (done_) return;
    done_ = true;
    if (onDone_) onDone_();
}

void OrganizeView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            save_->click();
            return;
        case Qt::Key_Escape:
            event->accept();
            dismiss_->click();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void OrganizeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    const double textWidth = kWidth - 2 * kPadding;
    const QFontMetricsF titleMetrics(titleFont());
    painter.setFont(titleFont());
    painter.setPen(theme.resolve(kit::ColorToken::Primary));
    painter.drawText(QPointF(kPadding, kPadding + titleMetrics.ascent()),
                     QStringLiteral("Organize Capture"));
    const kit::TextBlock preview = kit::layoutText(preview_, previewFont(), textWidth, 2);
    painter.setFont(previewFont());
    painter.setPen(theme.resolve(kit::ColorToken::Secondary));
    kit::drawText(painter, preview,
                  QPointF(kPadding, kPadding + std::ceil(titleMetrics.height()) + kSpacing),
                  textWidth);
}

}  // namespace app
