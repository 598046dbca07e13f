#include "app/menubar/ThemedText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/kit/Symbols.h"

namespace app::menubar {

namespace {
constexpr double kSymbolGap = 4;
}

ThemedText::ThemedText(QString text, QFont font, kit::Color color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(color) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ThemedText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void ThemedText::setColor(kit::Color color) {
    color_ = color;
    update();
}

void ThemedText::setSymbol(const QString& symbol, double points) {
    symbol_ = symbol;
    symbolPoints_ = points;
    updateGeometry();
    update();
}

void ThemedText::setMaxLines(int lines) {
    maxLines_ = lines;
    updateGeometry();
}

void ThemedText::setAlignment(kit::TextAlign align) {
    align_ = align;
    update();
}

double ThemedText::textWidth(int width) const {
    return width - (symbol_.isEmpty() ? 0 : symbolPoints_ + kSymbolGap);
}

QSize ThemedText::sizeHint() const {
    // One line as wide as the text (each of its lines), as a label would ask for.
    const QFontMetricsF metrics(font_);
    double widest = 0;
    for (const QString& line : text_.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const double extra = symbol_.isEmpty() ? 0 : symbolPoints_ + kSymbolGap;
    const int width = static_cast<int>(std::ceil(widest + extra)) + 1;
    return {width, heightForWidth(width)};
}

QSize ThemedText::minimumSizeHint() const {
    return {0, heightForWidth(sizeHint().width())};
}

int ThemedText::heightForWidth(int width) const {
    const kit::TextBlock block = kit::layoutText(text_, font_, textWidth(width), maxLines_);
    double height = block.size.height();
    if (!symbol_.isEmpty()) height = std::max(height, symbolPoints_);
    return static_cast<int>(std::ceil(height));
}

void ThemedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    const QColor color = theme.resolve(color_);
    const kit::TextBlock block = kit::layoutText(text_, font_, textWidth(width()), maxLines_);
    double x = 0;
    double contentWidth = block.size.width() + (symbol_.isEmpty() ? 0 : symbolPoints_ + kSymbolGap);
    if (align_ == kit::TextAlign::Center) x = (width() - contentWidth) / 2;
    if (align_ == kit::TextAlign::Trailing) x = width() - contentWidth;
    if (!symbol_.isEmpty()) {
        const double top = (std::max(block.lineHeight, symbolPoints_) - symbolPoints_) / 2;
        kit::symbols::paint(painter, QRectF(x, top, symbolPoints_, symbolPoints_), symbol_, color);
        x += symbolPoints_ + kSymbolGap;
    }
    painter.setFont(font_);
    painter.setPen(color);
    const double top =
        symbol_.isEmpty() ? 0 : std::max(0.0, (symbolPoints_ - block.lineHeight) / 2);
    if (align_ == kit::TextAlign::Leading || symbol_.isEmpty()) {
        kit::drawText(painter, block, QPointF(symbol_.isEmpty() ? 0 : x, top),
                      symbol_.isEmpty() ? width() : block.size.width(),
                      symbol_.isEmpty() ? align_ : kit::TextAlign::Leading);
    } else {
        kit::drawText(painter, block, QPointF(x, top), block.size.width());
    }
}

}  // namespace app::menubar
