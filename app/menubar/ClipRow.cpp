#include "app/menubar/ClipRow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/cards/CardStyle.h"
#include "app/cards/RelativeAge.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/menubar/PopoverStyle.h"
#include "core/ClipStore.h"

namespace app::menubar {

namespace {

constexpr double kSpacing = 2;    // between preview, footer and chips
constexpr double kFooterGap = 4;  // between footer parts
constexpr double kChipGap = 4;
constexpr double kChipInsetH = 5;
constexpr double kChipInsetV = 1;
constexpr double kPinGap = 8;

QFont previewFont() {
    return kit::font(kit::TextStyle::Body);
}
QFont smallFont() {
    return kit::font(kit::TextStyle::Caption2);
}
double smallLine() {
    return std::ceil(QFontMetricsF(smallFont()).height());
}
double chipHeight() {
    return smallLine() + 2 * kChipInsetV;
}

}  // namespace

ClipRow::ClipRow(core::ClipItem item, std::optional<std::string> folderPath, QImage thumbnail)
    : item_(std::move(item)), folderPath_(std::move(folderPath)), thumbnail_(std::move(thumbnail)) {
    if (usesImageForm()) return;
    std::string preview = item_.preview();
    // Cut in UTF-8 at a character boundary first (four bytes at most per character).
    const std::size_t limit = static_cast<std::size_t>(kPreviewCharacters) * 4;
    if (preview.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(preview[cut]) & 0xC0) == 0x80) --cut;
        preview.resize(cut);
    }
    previewText_ = QString::fromStdString(preview);
    if (previewText_.size() > kPreviewCharacters) {
        int cut = kPreviewCharacters;
        if (previewText_.at(cut).isLowSurrogate()) --cut;
        previewText_.truncate(cut);
        // Longer than two lines can hold: the layout ends the second line with "…".
        previewText_ += QStringLiteral(" …");
    }
}

bool ClipRow::usesImageForm() const {
    return item_.kind == core::ClipKind::image && item_.imagePath && !thumbnail_.isNull();
}

std::vector<ClipRow::FooterPart> ClipRow::footer(core::Time now) const {
    std::vector<FooterPart> parts;
    const kit::Color secondary = kit::ColorToken::Secondary;
    if (item_.kind == core::ClipKind::ocr)
        parts.push_back({QStringLiteral("text.viewfinder"), QString(), secondary});
    if (item_.sourceApp)
        parts.push_back({QString(), QString::fromStdString(*item_.sourceApp), secondary});
    parts.push_back({QString(), RelativeAge::text(item_.createdAt, now), secondary});
    if (item_.expiresAt)
        parts.push_back(
            {QStringLiteral("timer"), QStringLiteral("expires"), kit::ColorToken::Orange});
    return parts;
}

QStringList ClipRow::chips() const {
    QStringList out;
    if (folderPath_) out << QString::fromStdString(*folderPath_);
    for (const std::string& tag : item_.tags)
        out << QStringLiteral("#") + QString::fromStdString(tag);
    return out;
}

std::optional<kit::Color> ClipRow::folderChipColor() const {
    if (!folderPath_) return std::nullopt;
    return CardStyle::palette(*folderPath_);
}

QString ClipRow::pinSymbol() const {
    return item_.pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin");
}

ClipRow::Geometry ClipRow::geometry(int width) const {
    Geometry g;
    g.contentWidth = std::max(0.0, width - kLeading - kTrailing - kPinSize - kPinGap);
    double height = kVertical;
    if (usesImageForm()) {
        QSizeF size = thumbnail_.deviceIndependentSize();
        if (size.height() > kThumbnailHeight) size = size * (kThumbnailHeight / size.height());
        if (size.width() > g.contentWidth && size.width() > 0)
            size = size * (g.contentWidth / size.width());
        g.image = size;
        height += size.height();
    } else {
        g.preview = kit::layoutText(previewText_, previewFont(), g.contentWidth, 2);
        // An empty preview still takes its line, so the footer never rides up into the pin.
        height += std::max(g.preview.size.height(), QFontMetricsF(previewFont()).height());
        height += kSpacing + smallLine();
    }
    if (!chips().isEmpty()) height += kSpacing + chipHeight();
    height += kVertical;
    g.height = std::max(height, kPinSize + 2 * kVertical);
    return g;
}

int ClipRow::height(int width) const {
    return static_cast<int>(std::ceil(geometry(width).height));
}

QRectF ClipRow::pinButtonRect(int width) const {
    return {width - kTrailing - kPinSize + 4, kVertical - 3, kPinSize, kPinSize};
}

bool ClipRow::hitsPinButton(QPointF pos, int width) const {
    return pinButtonRect(width).contains(pos);
}

void ClipRow::paint(QPainter& painter, const QRect& rect, const kit::Theme& theme, core::Time now,
                    bool hovered) const {
    const Geometry g = geometry(rect.width());
    if (hovered) {
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect).adjusted(4, 1, -4, -1), 6),
                         theme.resolve(kit::Color(kit::ColorToken::Primary, 0.06)));
    }
    const QPointF origin(rect.left() + kLeading, rect.top() + kVertical);
    double y = origin.y();
    if (usesImageForm()) {
        const QRectF target(origin.x(), y, g.image.width(), g.image.height());
        QPainterPath clip = kit::continuousRoundedRect(target, 4);
        painter.save();
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, thumbnail_);
        painter.restore();
        y += g.image.height();
    } else {
        painter.setFont(previewFont());
        painter.setPen(theme.resolve(kit::ColorToken::Primary));
        kit::drawText(painter, g.preview, QPointF(origin.x(), y), g.contentWidth);
        y += std::max(g.preview.size.height(), QFontMetricsF(previewFont()).height()) + kSpacing;
        // Footer, cut at the content's edge.
        const QFont font = smallFont();
        const QFontMetricsF metrics(font);
        const double line = smallLine();
        const double symbolSize =
            kit::symbols::sizeForFont(font.pixelSize() > 0 ? font.pixelSize() : 10);
        double x = origin.x();
        const double right = origin.x() + g.contentWidth;
        painter.setFont(font);
        for (const FooterPart& part : footer(now)) {
            if (x >= right) break;
            const QColor color = theme.resolve(part.color);
            if (!part.symbol.isEmpty()) {
                kit::symbols::paint(painter,
                                    QRectF(x, y + (line - symbolSize) / 2, symbolSize, symbolSize),
                                    part.symbol, color);
                x += symbolSize + (part.text.isEmpty() ? kFooterGap : 2);
            }
            if (!part.text.isEmpty()) {
                const QString text = kit::elideTail(part.text, font, right - x);
                painter.setPen(color);
                painter.drawText(QPointF(x, y + metrics.ascent() + (line - metrics.height()) / 2),
                                 text);
                x += metrics.horizontalAdvance(text) + kFooterGap;
            }
        }
        y += line;
    }
    if (!chips().isEmpty())
        paintChips(painter, QPointF(origin.x(), y + kSpacing), g.contentWidth, theme);

    const QRectF pin = pinButtonRect(rect.width()).translated(rect.topLeft());
    const QColor pinColor =
        item_.pinned ? theme.accent() : theme.resolve(kit::ColorToken::Secondary);
    paintDrawnSymbol(painter, pin.adjusted(4, 4, -4, -4), pinSymbol(), pinColor);
}

void ClipRow::paintChips(QPainter& painter, QPointF topLeft, double width,
                         const kit::Theme& theme) const {
    const QFont font = smallFont();
    const QFontMetricsF metrics(font);
    const double h = chipHeight();
    const double right = topLeft.x() + width;
    const double symbolSize = std::round(metrics.height() * 0.85);
    double x = topLeft.x();
    painter.setFont(font);
    auto chip = [&](const QString& text, const QColor& color, bool folder) {
        const double room = right - x;
        if (room < 2 * kChipInsetH + 8) return false;
        const double symbolPart = folder ? symbolSize + 3 : 0;
        const QString shown = kit::elideTail(text, font, room - 2 * kChipInsetH - symbolPart);
        const double w = 2 * kChipInsetH + symbolPart + metrics.horizontalAdvance(shown);
        const QRectF box(x, topLeft.y(), w, h);
        QColor fill = color;
        fill.setAlphaF(color.alphaF() * 0.12);
        painter.fillPath(kit::capsule(box), fill);
        double tx = x + kChipInsetH;
        if (folder) {
            kit::symbols::paint(
                painter, QRectF(tx, topLeft.y() + (h - symbolSize) / 2, symbolSize, symbolSize),
                QStringLiteral("folder.fill"), color);
            tx += symbolSize + 3;
        }
        painter.setPen(color);
        painter.drawText(QPointF(tx, topLeft.y() + kChipInsetV + metrics.ascent()), shown);
        x += w + kChipGap;
        return shown == text;
    };
    if (folderPath_ &&
        !chip(QString::fromStdString(*folderPath_), theme.resolve(*folderChipColor()), true))
        return;
    for (const std::string& tag : item_.tags) {
        if (!chip(QStringLiteral("#") + QString::fromStdString(tag), theme.accent(), false)) return;
    }
}

void ClipRow::togglePin(core::ClipStore& store, const core::ClipItem& item,
                        const Actions& actions) {
    store.setPinned(item.id, !item.pinned);
    if (actions.changed) actions.changed();
}

Menu ClipRow::menu(core::ClipStore& store, const core::ClipItem& item, const Actions& actions) {
    core::ClipStore* storePtr = &store;
    Menu menu;
    menu.push_back(MenuEntry::item(QStringLiteral("Paste"), actions.paste));
    menu.push_back(
        MenuEntry::item(item.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
                        [storePtr, item, actions] { togglePin(*storePtr, item, actions); }));
    menu.push_back(MenuEntry::item(QStringLiteral("Save as Snippet…"), actions.saveSnippet));
    menu.push_back(MenuEntry::item(QStringLiteral("Tags & Pinboard…"), actions.organize));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::item(
        QStringLiteral("Delete"),
        [storePtr, id = item.id, changed = actions.changed] {
            storePtr->deleteClip(id);
            if (changed) changed();
        },
        true));
    return menu;
}

}  // namespace app::menubar
