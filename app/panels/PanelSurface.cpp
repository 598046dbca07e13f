#include "app/panels/PanelSurface.h"

#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "app/kit/FloatingPanel.h"
#include "app/kit/MainScreen.h"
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

PanelSurface* presentFitted(kit::FloatingPanel& panel, QWidget* form, QSize fallback,
                            QPoint (*origin)(QSize size, const QRect& visible)) {
    auto* surface = new PanelSurface(form);
    panel.setContent(surface);
    QSize size = surface->sizeHint();
    if (!size.isValid() || size.isEmpty()) size = fallback;
    QRect frame(QPoint(0, 0), size);
    if (QScreen* screen = kit::mainScreen())
        frame.moveTopLeft(origin(size, screen->availableGeometry()));
    panel.setContentGeometry(frame);
    panel.present();
    return surface;
}

}  // namespace app::panels
