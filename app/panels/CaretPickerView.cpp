#include "app/panels/CaretPickerView.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "app/cards/CardStyle.h"
#include "app/kit/FloatingPanel.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"
#include "app/panels/CaretPicker.h"

namespace app {
namespace {

constexpr double kCorner = 12;
constexpr int kHeaderPadX = 10;
constexpr int kHeaderPadY = 7;
constexpr int kHeaderSpacing = 6;
constexpr int kBodyPad = 5;
constexpr int kRowSpacing = 1;
constexpr double kRowPadX = 8;
constexpr double kRowPadY = 5.5;
constexpr double kRowRadius = 7;
constexpr double kSlot = 22;
constexpr double kRowGap = 7;
constexpr int kEmptyPadY = 12;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

int rowHeight() {
    const QFontMetricsF metrics(kit::font(12));
    return static_cast<int>(std::ceil(metrics.height() + 2 * kRowPadY));
}

}  // namespace

CaretPickerView::CaretPickerView(CaretPickerModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("caretPickerView"));
    setFixedWidth(kWidth);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("searchLineEdit"));
    search_->setFrame(false);
    search_->setFont(kit::font(12));
    search_->setPlaceholderText(QStringLiteral("Insert \u2014 search text, #tags\u2026"));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    setMouseTracking(true);
}

void CaretPickerView::setAccent(const QColor& accent) {
    accent_ = accent;
    hasAccent_ = accent.isValid();
    update();
}

void CaretPickerView::modelChanged() {
    const QString query = QString::fromStdString(model_.query());
    if (search_->text() != query) search_->setText(query);
    update();
}

int CaretPickerView::headerHeight() const {
    return kHeaderPadY * 2 + search_->sizeHint().height();
}

int CaretPickerView::fittingHeight() const {
    const int header = headerHeight() + 1;
    const int rows = static_cast<int>(model_.items().size());
    if (rows == 0) {
        const QFontMetricsF metrics(kit::font(kit::TextStyle::Caption));
        return header + kEmptyPadY * 2 + static_cast<int>(std::ceil(metrics.height()));
    }
    return header + kBodyPad * 2 + rows * rowHeight() + (rows - 1) * kRowSpacing;
}

QSize CaretPickerView::sizeHint() const {
    return {kWidth, std::max(kMinimumHeight, fittingHeight())};
}

QRect CaretPickerView::rowRect(int index) const {
    const int top = headerHeight() + 1 + kBodyPad + index * (rowHeight() + kRowSpacing);
    return QRect(kBodyPad, top, width() - 2 * kBodyPad, rowHeight());
}

int CaretPickerView::rowAt(QPoint point) const {
    const int rows = static_cast<int>(model_.items().size());
    for (int i = 0; i < rows; ++i) {
        if (rowRect(i).contains(point)) return i;
    }
    return -1;
}

QString CaretPickerView::rowLabel(const core::ClipItem& item) {
    QString label;
    if (item.kind == core::ClipKind::image) {
        label = QString::fromStdString(item.text);
        if (label.isEmpty()) label = QStringLiteral("Image");
    } else {
        label = QString::fromStdString(item.preview());
    }
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label;
}

QString CaretPickerView::emptyText() const {
    if (!model_.items().empty()) return {};
    return model_.query().empty() ? QStringLiteral("Nothing to insert yet")
                                  : QStringLiteral("No matches");
}

void CaretPickerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const double symbol = kit::symbols::sizeForFont(11);
    const int x = kHeaderPadX + static_cast<int>(std::ceil(symbol)) + kHeaderSpacing;
    search_->setGeometry(x, kHeaderPadY, width() - x - kHeaderPadX, search_->sizeHint().height());
}

void CaretPickerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAt(event->position().toPoint());
    if (row >= 0 && onRowClicked_) onRowClicked_(row);
}

void CaretPickerView::paintEvent(QPaintEvent*) {
    const kit::Theme theme = kit::Theme::of(this);
    const QColor primary = theme.color(kit::ColorToken::Primary);
    const QColor accent = hasAccent_ ? accent_ : theme.accent();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF full = rect();
    const QPainterPath card = kit::continuousRoundedRect(full, kCorner);
    kit::paintMaterial(painter, card, kit::Material::Regular, theme, kit::translucencyAvailable());
    kit::strokeInside(painter, kit::Shape::ContinuousRounded, full, kCorner, 1,
                      withAlpha(primary, 0.08));
    painter.setClipPath(card);

    // Header: the insert symbol beside the field.
    const int header = headerHeight();
    const double symbol = kit::symbols::sizeForFont(11);
    kit::symbols::paint(painter, QRectF(kHeaderPadX, (header - symbol) / 2, symbol, symbol),
                        QStringLiteral("text.insert"), accent);
    painter.fillRect(QRectF(0, header, width(), 1), theme.color(kit::ColorToken::Separator));

    const std::vector<core::ClipItem>& items = model_.items();
    if (items.empty()) {
        painter.setFont(kit::font(kit::TextStyle::Caption));
        painter.setPen(theme.color(kit::ColorToken::Secondary));
        painter.drawText(QRectF(0, header + 1, width(), height() - header - 1),
                         Qt::AlignHCenter | Qt::AlignVCenter, emptyText());
        return;
    }

    const QFont hintFont = kit::monospacedDigits(kit::font(9.5));
    const QFont regular = kit::font(12);
    const QFont medium = kit::font(12, kit::Weight::Medium);
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const core::ClipItem& item = items[static_cast<std::size_t>(i)];
        const bool selected = i == model_.selectedIndex();
        const QRectF row = rowRect(i);
        if (selected) {
            painter.fillPath(kit::continuousRoundedRect(row, kRowRadius), withAlpha(accent, 0.18));
        }
        const double midY = row.center().y();

        // Leading mark: a thumbnail for images with a readable file, else the kind's dot.
        const QRectF slot(row.left() + kRowPadX, midY - 8, kSlot, 16);
        std::optional<CardStyle::Thumbnail> thumb;
        if ((item.kind == core::ClipKind::image || item.kind == core::ClipKind::ocr) &&
            item.imagePath) {
            thumb = CardStyle::thumbnail(*item.imagePath);
        }
        if (thumb && !thumb->image.isNull()) {
            const QPainterPath shape = kit::continuousRoundedRect(slot, 3);
            painter.save();
            painter.setClipPath(shape, Qt::IntersectClip);
            const QSizeF filled =
                QSizeF(thumb->image.size()).scaled(slot.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(
                QRectF(slot.center().x() - filled.width() / 2,
                       slot.center().y() - filled.height() / 2, filled.width(), filled.height()),
                thumb->image);
            painter.restore();
            kit::strokeInside(painter, kit::Shape::ContinuousRounded, slot, 3, 1,
                              withAlpha(primary, 0.15));
        } else {
            const QColor dot = theme.resolve(CardStyle::header(item).color);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(QRectF(slot.center().x() - 3, midY - 3, 6, 6));
        }

        // The hint on the right, then the label in the space left.
        const QString hint = QStringLiteral("Ctrl+%1").arg(i + 1);
        const QFontMetricsF hintMetrics(hintFont);
        const double hintWidth = hintMetrics.horizontalAdvance(hint);
        const double hintX = row.right() - kRowPadX - hintWidth;
        painter.setFont(hintFont);
        painter.setPen(selected ? accent : theme.color(kit::ColorToken::Tertiary));
        painter.drawText(QRectF(hintX, row.top(), hintWidth + 1, row.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, hint);

        const double labelX = slot.right() + kRowGap;
        const double labelWidth = std::max(0.0, hintX - 6 - labelX);
        const QFont& labelFont = selected ? medium : regular;
        painter.setFont(labelFont);
        painter.setPen(selected ? primary : withAlpha(primary, 0.85));
        painter.drawText(QRectF(labelX, row.top(), labelWidth, row.height()),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         kit::elideTail(rowLabel(item), labelFont, labelWidth));
    }
}

}  // namespace app
