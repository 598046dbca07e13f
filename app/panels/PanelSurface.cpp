#include "app/panels/PanelSurface.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/Shapes.h"
#include "app/kit/Theme.h"

namespace app::panels {

PanelSurface::PanelSurface(QWidget* form, double cornerRadius, QWidget* parent)
    : QWidget(parent), radius_(cornerRadius) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(form);
}

void PanelSurface::paintEvent(QPaintEvent*) {
    const kit::Theme theme = kit::Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF full = rect();
    const QPainterPath shape = kit::continuousRoundedRect(full, radius_);
    kit::paintMaterial(painter, shape, kit::Material::Regular, theme, kit::translucencyAvailable());
    QColor border = theme.color(kit::ColorToken::Primary);
    border.setAlphaF(0.08f);
    kit::strokeInside(painter, kit::Shape::ContinuousRounded, full, radius_, 1, border);
}

}  // namespace app::panels
