#include "app/menubar/SyncStatusRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace app {

SyncStatusRow::SyncStatusRow(SyncStatusSource& source, QWidget* parent)
    : QWidget(parent), source_(source) {
    setObjectName(QStringLiteral("syncStatusRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    icon_ = new QLabel(this);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("syncStatusLabel"));
    label_->setFont(kit::font(kit::TextStyle::Caption));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    row->addWidget(icon_);
    row->addWidget(label_, 1);
    connect(&source_, &SyncStatusSource::statusChanged, this, &SyncStatusRow::refresh);
    refresh();
}

QString SyncStatusRow::text() const {
    return label_->text();
}

void SyncStatusRow::refresh() {
    const kit::Theme theme = kit::Theme::of(this);
    const QColor secondary = theme.color(kit::ColorToken::Secondary);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, secondary);
    label_->setPalette(palette);
    label_->setText(source_.statusText());
    const double dpr = devicePixelRatioF();
    QImage image = kit::symbols::image(QStringLiteral("icloud"), 12, secondary, dpr);
    image.setDevicePixelRatio(dpr);
    icon_->setPixmap(QPixmap::fromImage(image));
}

void SyncStatusRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) refresh();
}

}  // namespace app
