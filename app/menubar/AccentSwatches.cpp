#include "app/menubar/AccentSwatches.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/Theme.h"
#include "app/settings/AppSettings.h"

namespace app {

AccentSwatch::AccentSwatch(QString name, QWidget* parent)
    : QAbstractButton(parent), name_(std::move(name)) {
    setObjectName(QStringLiteral("accentSwatch_") + name_);
    setFixedSize(kDiameter, kDiameter);
    setCursor(Qt::PointingHandCursor);
    QString tip = name_;
    if (!tip.isEmpty()) tip[0] = tip[0].toUpper();
    setToolTip(tip);
    setAccessibleName(tip);
}

void AccentSwatch::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

bool AccentSwatch::hitButton(const QPoint& pos) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    return d.x() * d.x() + d.y() * d.y() <= (kDiameter / 2.0) * (kDiameter / 2.0);
}

void AccentSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    const QRectF circle = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(kit::accentColor(name_, theme.isDark()));
    p.drawEllipse(circle);
    p.setBrush(Qt::NoBrush);
    if (selected_) {
        QColor ring = theme.color(kit::ColorToken::Primary);
        ring.setAlphaF(ring.alphaF() * 0.9);
        p.setPen(QPen(ring, 2));
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));  // stroked inside the edge
    }
    QColor edge = theme.color(kit::ColorToken::Secondary);
    edge.setAlphaF(edge.alphaF() * 0.25);
    p.setPen(QPen(edge, 0.5));
    p.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
}

AccentSwatches::AccentSwatches(AppSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName(QStringLiteral("accentSwatches"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const kit::NamedColor& accent : kit::accents()) {
        auto* swatch = new AccentSwatch(accent.name, this);
        row->addWidget(swatch);
        connect(swatch, &AccentSwatch::clicked, this,
                [this, name = accent.name] { settings_.setAccentColorName(name.toStdString()); });
    }
    refresh();
}

void AccentSwatches::refresh() {
    const QString chosen = QString::fromStdString(settings_.accentColorName());
    for (AccentSwatch* swatch : findChildren<AccentSwatch*>()) {
        swatch->setSelected(swatch->name() == chosen);
        swatch->update();
    }
}

AccentSwatch* AccentSwatches::swatch(const QString& name) const {
    return findChild<AccentSwatch*>(QStringLiteral("accentSwatch_") + name);
}

}  // namespace app
