#include "app/feedback/HudWindow.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>

#include "app/kit/FloatingPanel.h"
#include "app/kit/MainScreen.h"
#include "app/kit/Motion.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"

namespace app {
namespace {

constexpr double kFontPoints = 14;
constexpr double kSpacing = 8;
constexpr double kPaddingX = 18;
constexpr double kPaddingY = 12;
constexpr double kCornerRadius = 12;
constexpr double kBackgroundOpacity = 0.78;

QFont lineFont() {
    return kit::font(kFontPoints, kit::Weight::Medium);
}
double symbolSize() {
    return kit::symbols::sizeForFont(kFontPoints);
}

}  // namespace

HudLine::HudLine(QString message, QString symbol, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), symbol_(std::move(symbol)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize HudLine::sizeHint() const {
    QFontMetricsF metrics(lineFont());
    const bool hasSymbol = kit::symbols::isKnown(symbol_);
    double width = kPaddingX * 2 + metrics.horizontalAdvance(message_);
    if (hasSymbol) width += symbolSize() + kSpacing;
    const double height =
        kPaddingY * 2 + std::max(metrics.height(), hasSymbol ? symbolSize() : 0.0);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void HudLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(kit::continuousRoundedRect(bounds, kCornerRadius),
                     QColor::fromRgbF(0, 0, 0, kBackgroundOpacity));

    double x = kPaddingX;
    const double midY = bounds.height() / 2;
    if (kit::symbols::isKnown(symbol_)) {
        const double s = symbolSize();
        kit::symbols::paint(painter, QRectF(x, midY - s / 2, s, s), symbol_, Qt::white);
        x += s + kSpacing;
    }
    painter.setFont(lineFont());
    painter.setPen(Qt::white);
    QFontMetricsF metrics(lineFont());
    const double width = bounds.width() - kPaddingX - x;
    const QString shown = metrics.elidedText(message_, Qt::ElideRight, width);
    painter.drawText(QRectF(x, 0, width, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

HudWindowPresenter::~HudWindowPresenter() {
    dismiss();
}

void HudWindowPresenter::present(const std::string& message, const std::string& symbol) {
    dismiss();  // the line shown goes at once, without a fade
    auto* panel = new kit::FloatingPanel(kit::PanelKind::StatusPassive);
    panel->setCornerRadius(kCornerRadius);
    auto* line = new HudLine(QString::fromStdString(message), QString::fromStdString(symbol));
    panel->setContent(line);
    QSize size = line->sizeHint();

    QRect frame(QPoint(0, 0), size);
    if (QScreen* screen = kit::mainScreen()) {
        const QRect visible = screen->availableGeometry();
        if (size.width() > visible.width() - 40) size.setWidth(std::max(80, visible.width() - 40));
        const int left = visible.center().x() - size.width() / 2;
        const int bottom = visible.bottom() - static_cast<int>(visible.height() * 0.12);
        frame = QRect(QPoint(left, bottom - size.height()), size);
    }
    panel->setContentGeometry(frame);
    panel->setWindowOpacity(1.0);
    panel->present();
    panel_ = panel;
}

void HudWindowPresenter::fadeOut(double seconds, std::function<void()> done) {
    kit::FloatingPanel* panel = panel_.data();
    if (!panel || kit::reduceMotion() || seconds <= 0) {
        done();
        return;
    }
    auto* animation = new QVariantAnimation(panel);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setDuration(static_cast<int>(seconds * 1000));
    QObject::connect(animation, &QVariantAnimation::valueChanged, panel,
                     [panel](const QVariant& value) { panel->setWindowOpacity(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, panel,
                     [done = std::move(done)] { done(); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HudWindowPresenter::dismiss() {
    if (panel_) panel_->dismiss();
    panel_.clear();
}

}  // namespace app
