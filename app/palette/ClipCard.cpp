#include "app/palette/ClipCard.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/cards/CardStyle.h"
#include "app/cards/RelativeAge.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/palette/PaletteTexts.h"
#include "base/Text.h"

namespace app {
namespace {

namespace texts = palettetexts;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

void paintHeader(QPainter& p, const QRectF& area, const core::ClipItem& item, int index,
                 const ClipCard::State& state, const kit::Theme& theme, core::Time now) {
    const CardStyle::Header header = CardStyle::header(item);
    p.fillRect(area, kit::colorGradient(theme.resolve(header.color), area));
    const QColor white(255, 255, 255);
    const double left = area.left() + 10;
    const double right = area.right() - 10;

    // Trailing slot first: the title gets what is left.
    double slotWidth = 0;
    const std::optional<QImage> icon = CardStyle::sourceIcon(item);
    switch (texts::trailingSlot(state.multiSelected, icon.has_value(), index)) {
        case texts::TrailingSlot::checkmark: {
            const QRectF r(right - 16, area.top() + 7, 16, 16);
            kit::symbols::paint(p, r, QStringLiteral("checkmark.circle.fill"), white);
            slotWidth = 20;
            break;
        }
        case texts::TrailingSlot::appIcon: {
            const QRectF r(right - 22, area.top() + 7, 22, 22);
            p.save();
            p.setClipPath(kit::continuousRoundedRect(r, 5));
            p.drawImage(r, *icon);
            p.restore();
            slotWidth = 26;
            break;
        }
        case texts::TrailingSlot::shortcut: {
            const QFont font = kit::font(kit::TextStyle::Caption2, kit::Design::Monospaced);
            const QString text = q(texts::cardShortcut(index));
            const double w = QFontMetricsF(font).horizontalAdvance(text);
            p.setFont(font);
            QColor c = white;
            c.setAlphaF(0.8);
            p.setPen(c);
            p.drawText(QRectF(right - w, area.top() + 7, w + 1, 14), Qt::AlignRight | Qt::AlignTop,
                       text);
            slotWidth = w + 4;
            break;
        }
        case texts::TrailingSlot::none:
            break;
    }

    const double width = right - left - slotWidth;
    const QFont titleFont = kit::smallCaps(kit::font(12, kit::Weight::Semibold), 0.6);
    p.setFont(titleFont);
    p.setPen(white);
    p.drawText(QRectF(left, area.top() + 7, width, 16), Qt::AlignLeft | Qt::AlignTop,
               kit::elideTail(header.title, titleFont, width));
    if (texts::showsAge(item)) {
        const QFont ageFont = kit::monospacedDigits(kit::font(10));
        QColor c = white;
        c.setAlphaF(0.8);
        p.setFont(ageFont);
        p.setPen(c);
        p.drawText(QRectF(left, area.top() + 23, width, 13), Qt::AlignLeft | Qt::AlignTop,
                   kit::elideTail(RelativeAge::text(item.createdAt, now), ageFont, width));
    }
}

void drawBlock(QPainter& p, const QString& text, const QFont& font, const QRectF& r, int maxLines,
               const QColor& color) {
    const kit::TextBlock block = kit::layoutText(text, font, r.width(), maxLines);
    p.setFont(font);
    p.setPen(color);
    kit::drawText(p, block, r.topLeft(), r.width());
}

void paintPreview(QPainter& p, const QRectF& area, const core::ClipItem& item,
                  const kit::Theme& theme, const ClipCard::Image& image) {
    p.fillRect(area, theme.resolve(CardStyle::cardBody()));
    const QColor primary = theme.color(kit::ColorToken::Primary);
    const QColor secondary = theme.color(kit::ColorToken::Secondary);
    const bool loads = image.status == ClipCard::Image::Status::pending ||
                       image.status == ClipCard::Image::Status::ready;
    const QRectF inner = area.adjusted(11, 11, -11, -11);
    switch (texts::cardLayout(item, loads)) {
        case texts::CardLayout::emoji: {
            const QRectF r = area.adjusted(8, 8, -8, -8);
            p.setFont(kit::font(40));
            p.setPen(primary);
            p.drawText(QRectF(r.left(), r.top(), r.width(), r.height() - 16), Qt::AlignCenter,
                       q(item.text));
            QFont nameFont = kit::font(10);
            p.setFont(nameFont);
            p.setPen(secondary);
            p.drawText(QRectF(r.left(), r.bottom() - 14, r.width(), 14), Qt::AlignCenter,
                       kit::elideTail(q(item.name.value_or("")), nameFont, r.width()));
            break;
        }
        case texts::CardLayout::thumbnail: {
            // A card whose image is still being decoded leaves the area empty.
            if (image.status == ClipCard::Image::Status::ready && !image.scaled.isNull()) {
                const QSizeF source = QSizeF(image.scaled.size()) / image.scaled.devicePixelRatio();
                const double scale =
                    std::max(area.width() / source.width(), area.height() / source.height());
                const QSizeF drawn = source * scale;
                const QRectF target(area.center().x() - drawn.width() / 2,
                                    area.center().y() - drawn.height() / 2, drawn.width(),
                                    drawn.height());
                p.save();
                p.setClipRect(area);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(target, image.scaled);
                p.restore();
            }
            const std::string path = item.imagePath.value_or("");
            std::string lower = path;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".gif") == 0) {
                const QFont font = kit::font(8, kit::Weight::Bold);
                const double w = QFontMetricsF(font).horizontalAdvance(QStringLiteral("GIF")) + 8;
                const QRectF badge(area.right() - 4 - w, area.bottom() - 4 - 12, w, 12);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 153));
                p.drawPath(kit::capsule(badge));
                p.setFont(font);
                p.setPen(Qt::white);
                p.drawText(badge, Qt::AlignCenter, QStringLiteral("GIF"));
            }
            break;
        }
        case texts::CardLayout::swatch: {
            const std::string code = item.hexColor().value_or("");
            const std::optional<unsigned> rgb = texts::parseHex(code);
            const QColor fill =
                rgb ? QColor::fromRgb(0xFF000000u | *rgb) : theme.color(kit::ColorToken::Gray);
            const QRectF swatch(inner.left(), inner.top(), inner.width(), inner.height() - 22);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPath(kit::continuousRoundedRect(swatch, 8));
            p.setFont(kit::font(12, kit::Weight::Medium, kit::Design::Monospaced));
            p.setPen(secondary);
            p.drawText(QRectF(inner.left(), inner.bottom() - 16, inner.width(), 16),
                       Qt::AlignCenter,
                       QString::fromStdString(base::text::trimSpacesAndTabs(code)).toUpper());
            break;
        }
        case texts::CardLayout::files: {
            const QFont font = kit::font(11);
            double y = inner.top();
            for (const std::string& name : texts::fileNames(item.text)) {
                kit::symbols::paint(p, QRectF(inner.left(), y + 1, 12, 12),
                                    QStringLiteral("doc.fill"), secondary);
                p.setFont(font);
                p.setPen(primary);
                p.drawText(QRectF(inner.left() + 17, y, inner.width() - 17, 15),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           kit::elideTail(q(name), font, inner.width() - 17));
                y += 15 + 5;
            }
            break;
        }
        case texts::CardLayout::link: {
            const QFont hostFont = kit::font(13, kit::Weight::Semibold);
            p.setFont(hostFont);
            p.setPen(primary);
            p.drawText(QRectF(inner.left(), inner.top(), inner.width(), 17),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       kit::elideTail(q(texts::linkHost(item.text)), hostFont, inner.width()));
            drawBlock(p, q(item.text), kit::font(11),
                      QRectF(inner.left(), inner.top() + 21, inner.width(), inner.height() - 21), 4,
                      secondary);
            break;
        }
        case texts::CardLayout::text:
            drawBlock(p, q(item.preview()), kit::font(12), inner, 7, primary);
            break;
    }
}

void paintFooter(QPainter& p, const QRectF& area, const core::ClipItem& item,
                 const kit::Theme& theme, const ClipCard::Image& image) {
    p.fillRect(area, theme.resolve(CardStyle::cardBody()));
    const QColor secondary = theme.color(kit::ColorToken::Secondary);
    const QFont font = kit::monospacedDigits(kit::font(10));
    p.setFont(font);
    const QFontMetricsF metrics(font);
    double x = area.left() + 10;
    const QRectF line(0, area.top() + 6, 0, area.height() - 12);
    auto symbol = [&](const char* name, const QColor& tint) {
        kit::symbols::paint(p, QRectF(x, line.top(), 11, line.height()), QString::fromLatin1(name),
                            tint);
        x += 11 + 4;
    };
    if (item.pinned) symbol("pin.fill", secondary);
    if (item.expiresAt) symbol("timer", theme.color(kit::ColorToken::Orange));

    std::optional<std::pair<int, int>> pixels;
    if (image.pixelSize)
        pixels = std::make_pair(image.pixelSize->width(), image.pixelSize->height());
    const QString size = q(palettetexts::sizeFigure(item, pixels));
    const double sizeWidth = metrics.horizontalAdvance(size);
    const double sizeLeft = area.right() - 10 - sizeWidth;

    const QColor tagColor = theme.resolve(CardStyle::header(item).color);
    for (std::size_t i = 0; i < item.tags.size() && i < 2; ++i) {
        const QString tag = QStringLiteral("#") + q(item.tags[i]);
        const double room = sizeLeft - 4 - x;
        if (room <= 8) break;
        const QString shown = kit::elideTail(tag, font, room);
        p.setPen(tagColor);
        p.drawText(QRectF(x, line.top(), room, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
        x += metrics.horizontalAdvance(shown) + 4;
    }
    p.setPen(secondary);
    p.drawText(QRectF(sizeLeft, line.top(), sizeWidth + 1, line.height()),
               Qt::AlignRight | Qt::AlignVCenter, size);
}

void paintCopied(QPainter& p, const QRectF& card, double progress) {
    if (progress <= 0) return;
    p.save();
    p.setOpacity(std::clamp(progress, 0.0, 1.0));
    const double scale = 0.8 + 0.2 * std::min(progress, 1.2);
    const QSizeF size(16 * 2 + 60, 10 * 2 + 44);
    p.translate(card.center());
    p.scale(scale, scale);
    const QRectF badge(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 184));
    p.drawPath(kit::continuousRoundedRect(badge, 10));
    kit::symbols::paint(p, QRectF(-11, badge.top() + 10, 22, 22),
                        QStringLiteral("checkmark.circle.fill"), Qt::white);
    p.setFont(kit::font(12, kit::Weight::Semibold));
    p.setPen(Qt::white);
    p.drawText(QRectF(badge.left(), badge.top() + 36, badge.width(), 16), Qt::AlignCenter,
               QStringLiteral("Copied!"));
    p.restore();
}

}  // namespace

void ClipCard::paint(QPainter& p, QPointF origin, const core::ClipItem& item, int index,
                     const State& state, const kit::Theme& theme, const Image& image,
                     core::Time now) {
    const QRectF card = rect(origin);
    const QColor accent = theme.accent();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = 0.97 + 0.03 * std::clamp(state.focus, 0.0, 1.0);
    p.translate(card.center());
    p.scale(scale, scale);
    p.translate(-card.center());

    // Drop shadow: arrival before focus.
    kit::ShadowSpec shadow{5, QColor(0, 0, 0, 31), {0, 3}};
    if (state.selected) shadow = {10, QColor(0, 0, 0, 64), {0, 3}};
    if (state.arrived > 0) {
        QColor c = accent;
        c.setAlphaF(0.45 * state.arrived);
        shadow = {14, c, {0, 3}};
    }
    kit::drawShadow(p, card, kRadius, shadow);

    const QPainterPath shape = kit::continuousRoundedRect(card, kRadius);
    p.save();
    p.setClipPath(shape);
    paintHeader(p, QRectF(card.left(), card.top(), card.width(), kHeaderHeight), item, index, state,
                theme, now);
    const QRectF preview(card.left(), card.top() + kHeaderHeight, card.width(),
                         card.height() - kHeaderHeight - kFooterHeight);
    paintPreview(p, preview, item, theme, image);
    paintFooter(p, QRectF(card.left(), card.bottom() - kFooterHeight, card.width(), kFooterHeight),
                item, theme, image);
    p.restore();

    if (state.selected) {
        kit::strokeInside(p, kit::Shape::ContinuousRounded, card, kRadius, 3, accent);
    } else if (state.multiSelected) {
        QColor c = accent;
        c.setAlphaF(0.6);
        kit::strokeInside(p, kit::Shape::ContinuousRounded, card, kRadius, 2, c);
    } else {
        kit::strokeInside(p, kit::Shape::ContinuousRounded, card, kRadius, 1, QColor(0, 0, 0, 20));
    }
    if (state.arrived > 0) {
        QColor c = accent;
        c.setAlphaF(0.9 * state.arrived);
        kit::strokeInside(p, kit::Shape::ContinuousRounded, card, kRadius, 3, c);
    }
    paintCopied(p, card, state.copied);
    p.restore();
}

}  // namespace app
