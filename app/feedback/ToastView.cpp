#include "app/feedback/ToastView.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "app/kit/FloatingPanel.h"
#include "app/kit/Motion.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace app {
namespace {

constexpr double kCorner = 16;
constexpr double kIcon = 46;
constexpr double kPadX = 14;
constexpr double kSpacing = 12;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

}  // namespace

ToastView::ToastView(const CaptureToast::Content* content, const int* count, QWidget* parent)
    : QWidget(parent), content_(content), count_(count) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFixedSize(CaptureToast::kWidth, CaptureToast::kHeight);
}

void ToastView::modelChanged(bool pulsed, bool textChanged) {
    if (textChanged && !kit::reduceMotion()) {
        textOpacity_ = 0;
        kit::animate(this, kit::motion::toastContent(), 0.0, 1.0, [this](double v) {
            textOpacity_ = std::clamp(v, 0.0, 1.0);
            update();
        });
    }
    if (pulsed && !kit::reduceMotion()) {
        kit::animate(this, kit::motion::toastPulseUp(), pulseScale_, 1.12, [this](double v) {
            pulseScale_ = v;
            update();
        });
        QTimer::singleShot(static_cast<int>(kit::motion::kToastPulseHoldSeconds * 1000), this,
                           [this] {
                               kit::animate(this, kit::motion::toastPulseDown(), pulseScale_, 1.0,
                                            [this](double v) {
                                                pulseScale_ = v;
                                                update();
                                            });
                           });
    }
    update();
}

void ToastView::setHovered(bool hovered) {
    if (hovered == hovered_) return;
    hovered_ = hovered;
    kit::animate(this, kit::motion::hover(), hoverScale_, hovered ? 1.02 : 1.0, [this](double v) {
        hoverScale_ = v;
        update();
    });
    update();
}

void ToastView::enterEvent(QEnterEvent*) {
    setHovered(true);
}
void ToastView::leaveEvent(QEvent*) {
    setHovered(false);
}

void ToastView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onOpen_)
        onOpen_();
}

void ToastView::paintEvent(QPaintEvent*) {
    const kit::Theme theme = kit::Theme::of(this);
    const QColor primary = theme.color(kit::ColorToken::Primary);
    const QColor secondary = theme.color(kit::ColorToken::Secondary);
    const QColor tint = content_->symbol == QLatin1String("lock.fill")
                            ? theme.color(kit::ColorToken::Orange)
                            : theme.accent();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Hover scale around the centre; the card is drawn inset so a 1.02 scale stays inside.
    const QRectF full = rect();
    painter.translate(full.center());
    painter.scale(hoverScale_ / 1.02, hoverScale_ / 1.02);
    painter.translate(-full.center());

    const QPainterPath card = kit::continuousRoundedRect(full, kCorner);
    kit::paintMaterial(painter, card, kit::Material::Regular, theme, kit::translucencyAvailable());
    kit::strokeInside(painter, kit::Shape::ContinuousRounded, full, kCorner, 1,
                      withAlpha(primary, 0.08));
    painter.setClipPath(card);

    // Icon with its badge, pulsing around its centre.
    const QRectF icon(kPadX, (full.height() - kIcon) / 2, kIcon, kIcon);
    painter.save();
    painter.translate(icon.center());
    painter.scale(pulseScale_, pulseScale_);
    painter.translate(-icon.center());
    if (content_->image) {
        const QPainterPath shape = kit::continuousRoundedRect(icon, 10);
        painter.save();
        painter.setClipPath(shape, Qt::IntersectClip);
        const QImage& image = *content_->image;
        const QSizeF filled =
            QSizeF(image.size()).scaled(icon.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(icon.center().x() - filled.width() / 2, icon.center().y() - filled.height() / 2,
                   filled.width(), filled.height()),
            image);
        painter.restore();
        kit::strokeInside(painter, kit::Shape::ContinuousRounded, icon, 10, 1,
                          withAlpha(primary, 0.12));
    } else {
        painter.fillPath(kit::continuousRoundedRect(icon, 11), withAlpha(tint, 0.16));
        const double s = kit::symbols::sizeForFont(19);
        kit::symbols::paint(painter,
                            QRectF(icon.center().x() - s / 2, icon.center().y() - s / 2, s, s),
                            content_->symbol, tint);
    }
    if (*count_ >= 2) {
        const QFont badgeFont = kit::monospacedDigits(kit::font(11, kit::Weight::Bold));
        const QString text = QString::number(*count_);
        const double w = std::max(18.0, QFontMetricsF(badgeFont).horizontalAdvance(text) + 10);
        const QRectF badge(icon.right() + 6 - w, icon.top() - 6, w, 18);
        painter.setPen(QPen(theme.color(kit::ColorToken::WindowBackground), 1.5));
        painter.setBrush(tint);
        painter.drawRoundedRect(badge, 9, 9);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont);
        painter.drawText(badge, Qt::AlignCenter, text);
    }
    painter.restore();

    // Title and subtitle, one line each, between the icon and the chip.
    const TitleLayout layout = titleLayout(content_->title, full.width(), full.height());
    const QFont titleFont = ToastView::titleFont();
    const QFont subtitleFont = kit::font(11.5);
    const QFontMetricsF titleMetrics(titleFont), subtitleMetrics(subtitleFont);
    if (layout.showChip) {
        const QFont chipFont = kit::font(11, kit::Weight::Medium);
        painter.fillPath(kit::capsule(layout.chip), hovered_ ? tint : withAlpha(primary, 0.06));
        if (!hovered_)
            kit::strokeInside(painter, kit::Shape::Capsule, layout.chip, 0, 1,
                              withAlpha(primary, 0.08));
        painter.setFont(chipFont);
        painter.setPen(hovered_ ? QColor(Qt::white) : secondary);
        painter.drawText(layout.chip, Qt::AlignCenter,
                         QString::fromLatin1(CaptureToast::kShortcutText));
    }
    const double textX = layout.titleX;
    const double textWidth = layout.titleWidth;
    const double block =
        titleMetrics.height() + (content_->subtitle ? 2 + subtitleMetrics.height() : 0);
    double y = (full.height() - block) / 2;
    painter.setOpacity(textOpacity_);
    painter.setFont(titleFont);
    painter.setPen(primary);
    painter.drawText(QRectF(textX, y, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(content_->title, Qt::ElideRight, textWidth));
    if (content_->subtitle) {
        y += titleMetrics.height() + 2;
        painter.setFont(subtitleFont);
        painter.setPen(secondary);
        painter.drawText(
            QRectF(textX, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            subtitleMetrics.elidedText(*content_->subtitle, Qt::ElideRight, textWidth));
    }
}

QFont ToastView::titleFont() {
    return kit::font(13.5, kit::Weight::Semibold);
}

ToastView::TitleLayout ToastView::titleLayout(const QString& title, double cardWidth,
                                              double cardHeight) {
    TitleLayout layout;
    layout.titleX = kPadX + kIcon + kSpacing;
    const double right = cardWidth - kPadX;
    const QFontMetricsF chipMetrics(kit::font(11, kit::Weight::Medium));
    const QSizeF chipSize(
        chipMetrics.horizontalAdvance(QString::fromLatin1(CaptureToast::kShortcutText)) + 16,
        chipMetrics.height() + 10);
    const double titleAdvance = QFontMetricsF(titleFont()).horizontalAdvance(title);
    layout.showChip = titleAdvance <= right - chipSize.width() - kSpacing - layout.titleX;
    if (layout.showChip) {
        layout.chip = QRectF(right - chipSize.width(), (cardHeight - chipSize.height()) / 2,
                             chipSize.width(), chipSize.height());
        layout.titleWidth = layout.chip.left() - kSpacing - layout.titleX;
    } else {
        layout.titleWidth = right - layout.titleX;
    }
    return layout;
}

}  // namespace app
