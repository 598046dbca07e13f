#include "app/palette/PaletteOverlays.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTransform>
#include <QWheelEvent>

#include "app/cards/CardStyle.h"
#include "app/kit/Motion.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/palette/PaletteTexts.h"
#include "app/palette/PickerModel.h"

namespace app {
namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The shared look of cards drawn over the palette.
void paintOverlayCard(QPainter& p, const QWidget* widget, const QRectF& rect, double radius,
                      const kit::ShadowSpec& shadow) {
    const kit::Theme theme = kit::Theme::of(widget);
    kit::drawShadow(p, rect, radius, shadow);
    // Over the palette's own glass the card must stay readable: the regular material, opaque
    // where windows cannot be translucent.
    kit::paintMaterial(p, kit::continuousRoundedRect(rect, radius), kit::Material::Regular, theme,
                       false);
    kit::strokeInside(p, kit::Shape::ContinuousRounded, rect, radius, 1, QColor(255, 255, 255, 38));
}

kit::Color kindColor(core::ClipKind kind) {
    switch (kind) {
        case core::ClipKind::text:
            return kit::ColorToken::Orange;
        case core::ClipKind::image:
            return kit::ColorToken::Pink;
        case core::ClipKind::ocr:
            return kit::ColorToken::Purple;
        case core::ClipKind::file:
            return kit::ColorToken::Teal;
    }
    return kit::ColorToken::Gray;
}

std::string firstComponent(const std::string& path) {
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) return path.substr(start, end - start);
        start = end + 1;
    }
    return {};
}

void styleField(QLineEdit* field, double points) {
    field->setFrame(false);
    field->setFont(kit::font(points));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
}

}  // namespace

// --- FadingOverlay ------------------------------------------------------------------------------

FadingOverlay::FadingOverlay(QWidget* parent) : QWidget(parent) {}

void FadingOverlay::appear(double seconds, double slide) {
    slide_ = slide;
    opacity_ = 0;
    kit::animate(this, kit::Curve::easeOut(seconds), 0, 1, [this](double v) {
        opacity_ = std::clamp(v, 0.0, 1.0);
        update();
    });
    if (kit::reduceMotion()) opacity_ = 1;
    update();
}

// --- ExplorerPopover ----------------------------------------------------------------------------

namespace {
constexpr double kFilterBarHeight = 36;
constexpr double kListTop = kFilterBarHeight + 1;
constexpr double kRowHeight = 25;
constexpr double kListPadding = 6;
constexpr double kEmptyHeight = 54;
}  // namespace

ExplorerPopover::ExplorerPopover(PickerModel& model, QWidget* parent)
    : FadingOverlay(parent), model_(model), field_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("explorerPopover"));
    field_->setObjectName(QStringLiteral("explorerSearchLineEdit"));
    field_->setPlaceholderText(QString::fromUtf8(palettetexts::kExplorerPlaceholder));
    styleField(field_, 13);
    field_->setText(q(model_.explorerSearch()));
    field_->setGeometry(12 + 14 + 6, 9, kWidth - 12 - 14 - 6 - 12, 18);
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setExplorerSearch(text.toStdString()); });
    connect(&model_, &PickerModel::explorerSearchChanged, this, [this] {
        const QString text = q(model_.explorerSearch());
        if (field_->text() != text) field_->setText(text);
    });
    connect(&model_, &PickerModel::explorerRowsChanged, this, [this] { relayout(); });
    connect(&model_, &PickerModel::expandedFolderIdsChanged, this, [this] { relayout(); });
    connect(&model_, &PickerModel::explorerSelectionChanged, this, [this] {
        keepSelectionInView();
        update();
    });
    relayout();
}

double ExplorerPopover::rowHeight(int index) const {
    const auto& rows = const_cast<PickerModel&>(model_).explorerRows();
    if (rows[static_cast<std::size_t>(index)].which == PickerModel::ExplorerRow::Case::header)
        return 13 + 2 + (index == 0 ? 2 : 8);
    return kRowHeight;
}

double ExplorerPopover::rowTop(int index) const {
    double y = kListPadding;
    for (int i = 0; i < index; ++i) y += rowHeight(i) + 1;
    return y;
}

double ExplorerPopover::listHeight() const {
    const auto& rows = const_cast<PickerModel&>(model_).explorerRows();
    if (rows.empty()) return kEmptyHeight;
    const int n = static_cast<int>(rows.size());
    return std::min<double>(kMaxListHeight, rowTop(n - 1) + rowHeight(n - 1) + kListPadding);
}

QRectF ExplorerPopover::rowRect(int index) const {
    return QRectF(kListPadding, kListTop + rowTop(index) - scroll_, kWidth - 2 * kListPadding,
                  rowHeight(index));
}

QRectF ExplorerPopover::chevronRect(int index) const {
    const auto& rows = const_cast<PickerModel&>(model_).explorerRows();
    const QRectF row = rowRect(index);
    const double indent = rows[static_cast<std::size_t>(index)].depth * 14;
    return QRectF(row.left() + 8 + indent, row.top(), 12, row.height());
}

void ExplorerPopover::relayout() {
    const int height = static_cast<int>(kListTop + listHeight());
    const int x = parentWidget() ? (parentWidget()->width() - kWidth) / 2 : 0;
    setGeometry(x, kTopPadding, kWidth, height);
    keepSelectionInView();
    update();
}

void ExplorerPopover::keepSelectionInView() {
    const auto& rows = model_.explorerRows();
    const int index = model_.explorerSelection();
    if (index < 0 || index >= static_cast<int>(rows.size())) {
        scroll_ = 0;
        return;
    }
    const double visible = listHeight();
    const double total = rowTop(static_cast<int>(rows.size()) - 1) +
                         rowHeight(static_cast<int>(rows.size()) - 1) + kListPadding;
    const double top = rowTop(index);
    const double bottom = top + rowHeight(index);
    if (top < scroll_) scroll_ = top - kListPadding;
    if (bottom > scroll_ + visible) scroll_ = bottom + kListPadding - visible;
    scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, total - visible));
}

void ExplorerPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const kit::Theme theme = kit::Theme::of(this);
    const QRectF card(0, 0, width(), height());
    paintOverlayCard(p, this, card, 12, kit::ShadowSpec{16, QColor(0, 0, 0, 77), {0, 6}});
    const QColor secondary = theme.color(kit::ColorToken::Secondary);
    kit::symbols::paint(p, QRectF(12, 10, 14, 16), QStringLiteral("magnifyingglass"), secondary);
    p.fillRect(QRectF(0, kFilterBarHeight, width(), 1), theme.color(kit::ColorToken::Separator));

    const auto& rows = model_.explorerRows();
    if (rows.empty()) {
        p.setFont(kit::font(kit::TextStyle::Caption));
        p.setPen(secondary);
        p.drawText(QRectF(0, kListTop, width(), kEmptyHeight), Qt::AlignCenter,
                   QString::fromUtf8(palettetexts::kExplorerEmpty));
        return;
    }
    p.setClipRect(QRectF(0, kListTop, width(), height() - kListTop));
    const QFont label = kit::font(13);
    const QFont count = kit::font(kit::TextStyle::Caption2);
    const bool filtering = !model_.explorerSearch().empty();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const QRectF r = rowRect(i);
        if (r.bottom() < kListTop) continue;
        if (r.top() > height()) break;
        const PickerModel::ExplorerRow& row = rows[static_cast<std::size_t>(i)];
        if (row.which == PickerModel::ExplorerRow::Case::header) {
            p.setFont(kit::font(kit::TextStyle::Caption2));
            QFont f = p.font();
            f.setWeight(QFont::DemiBold);
            p.setFont(f);
            p.setPen(theme.color(kit::ColorToken::Tertiary));
            p.drawText(QRectF(r.left() + 8, r.bottom() - 2 - 13, r.width() - 16, 13),
                       Qt::AlignLeft | Qt::AlignVCenter, q(row.title).toUpper());
            continue;
        }
        if (i == model_.explorerSelection()) {
            QColor c = theme.accent();
            c.setAlphaF(0.22);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPath(kit::continuousRoundedRect(r, 6));
        }
        double x = r.left() + 8;
        QColor dot;
        QString text;
        switch (row.which) {
            case PickerModel::ExplorerRow::Case::folder: {
                x += row.depth * 14;
                if (row.hasChildren) {
                    p.save();
                    const QRectF chevron(x, r.top(), 12, r.height());
                    p.translate(chevron.center());
                    if (row.expanded) p.rotate(90);
                    kit::symbols::paint(p, QRectF(-5, -5, 10, 10), QStringLiteral("chevron.right"),
                                        secondary);
                    p.restore();
                }
                x += 12 + 5;
                kit::symbols::paint(p, QRectF(x, r.top() + 6, 13, 13),
                                    QStringLiteral("folder.fill"),
                                    theme.resolve(CardStyle::palette(firstComponent(row.path))));
                x += 13 + 5;
                text = q(filtering ? row.path : row.folder.name);
                break;
            }
            case PickerModel::ExplorerRow::Case::tag:
                dot = theme.resolve(CardStyle::palette(row.title));
                text = QStringLiteral("#") + q(row.title);
                break;
            case PickerModel::ExplorerRow::Case::kind:
                dot = theme.resolve(kindColor(row.kind));
                text = q(kindLabel(row.kind));
                break;
            case PickerModel::ExplorerRow::Case::app:
                dot = theme.resolve(CardStyle::palette(row.title));
                text = q(row.title);
                break;
            case PickerModel::ExplorerRow::Case::header:
                break;
        }
        if (dot.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(dot);
            p.drawEllipse(QRectF(x, r.center().y() - 3.5, 7, 7));
            x += 7 + 6;
        }
        const QString number = QString::number(row.count);
        p.setFont(count);
        const double countWidth = QFontMetricsF(count).horizontalAdvance(number);
        p.setPen(secondary);
        p.drawText(QRectF(r.right() - 8 - countWidth, r.top(), countWidth + 1, r.height()),
                   Qt::AlignRight | Qt::AlignVCenter, number);
        const double room = r.right() - 8 - countWidth - 6 - x;
        p.setFont(label);
        p.setPen(theme.color(kit::ColorToken::Primary));
        p.drawText(QRectF(x, r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   kit::elideTail(text, label, room));
    }
}

void ExplorerPopover::mousePressEvent(QMouseEvent* event) {
    const auto rows = model_.explorerRows();
    const QPointF at = event->position();
    if (at.y() < kListTop) return;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (!rowRect(i).contains(at)) continue;
        const PickerModel::ExplorerRow& row = rows[static_cast<std::size_t>(i)];
        if (row.which == PickerModel::ExplorerRow::Case::header) return;
        if (row.which == PickerModel::ExplorerRow::Case::folder && chevronRect(i).contains(at)) {
            model_.setExplorerSelection(i);
            if (row.expanded) {
                model_.explorerCollapse();
            } else {
                model_.explorerExpand();
            }
            return;
        }
        model_.setExplorerSelection(i);
        model_.explorerActivate();
        return;
    }
}

void ExplorerPopover::wheelEvent(QWheelEvent* event) {
    const auto& rows = model_.explorerRows();
    if (rows.empty()) return;
    const int n = static_cast<int>(rows.size());
    const double total = rowTop(n - 1) + rowHeight(n - 1) + kListPadding;
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 4.0, 0.0,
                         std::max(0.0, total - listHeight()));
    update();
    event->accept();
}

// --- PreviewOverlay -----------------------------------------------------------------------------

PreviewOverlay::PreviewOverlay(std::function<void()> onClose, QWidget* parent)
    : FadingOverlay(parent), onClose_(std::move(onClose)), text_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("previewOverlay"));
    text_->setObjectName(QStringLiteral("previewTextView"));
    text_->setReadOnly(true);
    text_->setFrameStyle(0);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFocusPolicy(Qt::NoFocus);
    text_->setFont(kit::font(13, kit::Weight::Regular, kit::Design::Monospaced));
    text_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    text_->document()->setDocumentMargin(14);
}

void PreviewOverlay::setItem(const core::ClipItem& item) {
    if (item_ && *item_ == item) return;
    item_ = item;
    image_ = QImage();
    if (item.kind == core::ClipKind::image && item.imagePath)
        image_ = QImage(QString::fromStdString(*item.imagePath));
    text_->setVisible(image_.isNull());
    if (image_.isNull()) text_->setPlainText(q(item.text));
    layoutCard();
    update();
}

QRectF PreviewOverlay::cardRect() const {
    const QRectF area = QRectF(rect()).adjusted(24, 24, -24, -24);
    QSizeF size(std::min(700.0, area.width()), std::min(185.0, area.height()));
    if (!image_.isNull()) {
        QSizeF scaled = QSizeF(image_.size()).scaled(size, Qt::KeepAspectRatio);
        size = scaled;
    }
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                  size.width(), size.height());
}

void PreviewOverlay::layoutCard() {
    text_->setGeometry(cardRect().toRect());
}

void PreviewOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCard();
}

void PreviewOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    p.fillRect(rect(), QColor(0, 0, 0, 115));
    const QRectF card = cardRect();
    paintOverlayCard(p, this, card, 12, kit::ShadowSpec{20, QColor(0, 0, 0, 84), {0, 0}});
    if (!image_.isNull()) {
        p.save();
        p.setClipPath(kit::continuousRoundedRect(card, 12));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(card, image_);
        p.restore();
    }
}

void PreviewOverlay::mousePressEvent(QMouseEvent* event) {
    if (!cardRect().contains(event->position()) && onClose_) onClose_();
}

// --- CheatSheetOverlay --------------------------------------------------------------------------

namespace {
constexpr double kTitleHeight = 12 + 20 + 12;
constexpr double kLineHeight = 4 + 16 + 4;
constexpr double kLineSpacing = 2;
QFont keysFont() {
    return kit::font(11, kit::Weight::Medium, kit::Design::Monospaced);
}
}  // namespace

CheatSheetOverlay::CheatSheetOverlay(std::function<void()> onClose, QWidget* parent)
    : FadingOverlay(parent), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("cheatSheetOverlay"));
}

double CheatSheetOverlay::keyColumnWidth() const {
    const QFontMetricsF metrics(keysFont());
    double widest = 96;
    for (const auto& row : palettetexts::shortcuts())
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(q(row.keys))) + 2);
    return widest;
}

double CheatSheetOverlay::contentHeight() const {
    const auto n = static_cast<double>(palettetexts::shortcuts().size());
    return 6 + n * kLineHeight + (n - 1) * kLineSpacing + 6;
}

QRectF CheatSheetOverlay::cardRect() const {
    const double list = std::min<double>(kMaxListHeight, contentHeight());
    const double h = std::min<double>(kTitleHeight + 1 + list, height() - 16);
    const double w = std::max<double>(kWidth, 16 + keyColumnWidth() + 12 + 220 + 16);
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

QRectF CheatSheetOverlay::closeRect() const {
    const QRectF card = cardRect();
    return QRectF(card.right() - 16 - 16, card.top() + 14, 16, 16);
}

void CheatSheetOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    p.fillRect(rect(), QColor(0, 0, 0, 128));
    const kit::Theme theme = kit::Theme::of(this);
    const QRectF card = cardRect();
    paintOverlayCard(p, this, card, 14, kit::ShadowSpec{24, QColor(0, 0, 0, 84), {0, 0}});
    p.setFont(kit::font(15, kit::Weight::Semibold));
    p.setPen(theme.color(kit::ColorToken::Primary));
    p.drawText(QRectF(card.left() + 16, card.top() + 12, card.width() - 64, 20),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Keyboard Shortcuts"));
    kit::symbols::paint(p, closeRect(), QStringLiteral("xmark.circle.fill"),
                        theme.color(kit::ColorToken::Secondary));
    p.fillRect(QRectF(card.left(), card.top() + kTitleHeight, card.width(), 1),
               theme.color(kit::ColorToken::Separator));

    const QRectF list(card.left(), card.top() + kTitleHeight + 1, card.width(),
                      card.bottom() - card.top() - kTitleHeight - 1);
    p.save();
    p.setClipRect(list);
    const double keysWidth = keyColumnWidth();
    const QFont keys = keysFont();
    const QFont desc = kit::font(12);
    double y = list.top() + 6 - scroll_;
    for (const auto& row : palettetexts::shortcuts()) {
        if (y + kLineHeight >= list.top() && y <= list.bottom()) {
            p.setFont(keys);
            p.setPen(theme.accent());
            p.drawText(QRectF(list.left() + 16, y + 4, keysWidth, 16),
                       Qt::AlignLeft | Qt::AlignVCenter, q(row.keys));
            const double descLeft = list.left() + 16 + keysWidth + 12;
            const double room = list.right() - 16 - descLeft;
            p.setFont(desc);
            p.setPen(theme.color(kit::ColorToken::Primary));
            p.drawText(QRectF(descLeft, y + 4, room, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       kit::elideTail(q(row.desc), desc, room));
        }
        y += kLineHeight + kLineSpacing;
    }
    p.restore();
}

void CheatSheetOverlay::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (closeRect().adjusted(-4, -4, 4, 4).contains(at) || !cardRect().contains(at)) {
        if (onClose_) onClose_();
    }
}

void CheatSheetOverlay::wheelEvent(QWheelEvent* event) {
    const double visible = cardRect().height() - kTitleHeight - 1;
    scroll_ = std::clamp(scroll_ - event->angleDelta().y() / 4.0, 0.0,
                         std::max(0.0, contentHeight() - visible));
    update();
    event->accept();
}

}  // namespace app
