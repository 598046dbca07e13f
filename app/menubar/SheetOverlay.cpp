#include "app/menubar/SheetOverlay.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/Shapes.h"
#include "app/kit/Theme.h"

namespace app::menubar {

namespace {

constexpr double kCardRadius = 10;
constexpr int kCardTop = 8;

class SheetCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme theme = kit::Theme::of(this);
        const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(kit::continuousRoundedRect(rect, kCardRadius),
                         theme.color(kit::ColorToken::WindowBackground));
        kit::strokeInside(painter, kit::Shape::ContinuousRounded, rect, kCardRadius, 1,
                          theme.color(kit::ColorToken::Separator));
    }
};

}  // namespace

SheetOverlay::SheetOverlay(QWidget* form, QWidget* host)
    : QWidget(host), card_(new SheetCard(this)), form_(form) {
    setObjectName(QStringLiteral("sheetOverlay"));
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(0, 0, 0, 0);
    form->setParent(card_);
    layout->addWidget(form);
    host->installEventFilter(this);
    setGeometry(host->rect());
    place();
    raise();
    show();
}

void SheetOverlay::dismiss() {
    hide();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    deleteLater();
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void SheetOverlay::place() {
    if (!form_) return;
    const QSize hint = card_->sizeHint();
    const int width = std::min(hint.width(), this->width());
    const int height =
        std::min(card_->heightForWidth(width) > 0 ? card_->heightForWidth(width) : hint.height(),
                 this->height());
    card_->setGeometry((this->width() - width) / 2, 0, width, height);
}

void SheetOverlay::resizeEvent(QResizeEvent*) {
    place();
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const kit::Theme theme = kit::Theme::of(this);
    painter.fillRect(rect(), QColor(0, 0, 0, theme.isDark() ? 110 : 70));
    painter.setRenderHint(QPainter::Antialiasing);
    kit::drawShadow(painter, QRectF(card_->geometry()), kCardRadius,
                    kit::ShadowSpec{14, QColor(0, 0, 0, 70), {0, 4}});
}

void SheetOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace app::menubar
