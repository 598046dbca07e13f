#include "app/palette/CardStrip.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QUrl>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "app/cards/CardStyle.h"
#include "app/kit/Motion.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/palette/PaletteTexts.h"
#include "app/palette/PickerModel.h"
#include "base/Clock.h"

namespace app {

CardStrip::CardStrip(PickerModel& model, platform::Scheduler& scheduler, base::Clock& clock,
                     Actions actions, QWidget* parent)
    : QWidget(parent),
      model_(model),
      scheduler_(scheduler),
      clock_(clock),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("cardStrip"));
    setMouseTracking(false);
    connect(&model_, &PickerModel::itemsChanged, this, [this] { itemsChanged(); });
    connect(&model_, &PickerModel::selectedIndexChanged, this, [this] { selectedIndexChanged(); });
    connect(&model_, &PickerModel::selectionChanged, this, [this] { update(); });
    connect(&model_, &PickerModel::searchTextChanged, this, [this] { update(); });
    if (!model_.items().empty()) firstId_ = model_.items().front().id;
    if (auto item = model_.selectedItem()) focusedId_ = item->id;
}

CardStrip::~CardStrip() = default;

QRectF CardStrip::cardRect(int index) const {
    const double x = kPadding + index * (ClipCard::kWidth + kSpacing) - offset_;
    return QRectF(x, kTop, ClipCard::kWidth, ClipCard::kHeight);
}

int CardStrip::cardAt(QPointF point) const {
    const int count = static_cast<int>(model_.items().size());
    const double x = point.x() + offset_ - kPadding;
    if (x < 0) return -1;
    const int index = static_cast<int>(x / (ClipCard::kWidth + kSpacing));
    if (index >= count) return -1;
    return cardRect(index).contains(point) ? index : -1;
}

double CardStrip::maxScrollOffset() const {
    const int count = static_cast<int>(model_.items().size());
    if (count == 0) return 0;
    const double content = 2 * kPadding + count * ClipCard::kWidth + (count - 1) * kSpacing;
    return std::max(0.0, content - width());
}

void CardStrip::setScrollOffset(double offset) {
    offset_ = std::clamp(offset, 0.0, maxScrollOffset());
    update();
}

void CardStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setScrollOffset(offset_);
}

void CardStrip::scrollIntoView(int index, bool animated) {
    const int count = static_cast<int>(model_.items().size());
    if (index < 0 || index >= count) return;
    const double left = kPadding + index * (ClipCard::kWidth + kSpacing);
    const double right = left + ClipCard::kWidth;
    double target = offset_;
    // Just far enough, with the strip's padding kept beside the card.
    if (left - kPadding < offset_) target = left - kPadding;
    if (right + kPadding > offset_ + width()) target = right + kPadding - width();
    target = std::clamp(target, 0.0, maxScrollOffset());
    if (std::abs(target - offset_) < 0.5) return;
    if (scrollAnimation_) scrollAnimation_->stop();
    if (!animated) {
        setScrollOffset(target);
        return;
    }
    scrollAnimation_ = kit::animate(this, kit::Curve::easeOut(0.15), offset_, target,
                                    [this](double value) { setScrollOffset(value); });
}

void CardStrip::itemsChanged() {
    setScrollOffset(offset_);
    // The focused card comes into view with the new cards: a reload that leaves the index at 0
    // would otherwise leave it off screen, and Return would paste a card the user cannot see.
    scrollIntoView(model_.selectedIndex(), false);
    if (auto item = model_.selectedItem()) focusedId_ = item->id;

    const std::vector<core::ClipItem>& items = model_.items();
    std::optional<int64_t> first;
    if (!items.empty()) first = items.front().id;
    if (first != firstId_) {
        firstId_ = first;
        if (first && clock_.now() - items.front().createdAt < kArrivalWindow) {
            const int64_t id = *first;
            arrivedId_ = id;
            kit::animate(this, kit::Curve::easeOut(0.2), 0, 1, [this](double v) {
                arrivedProgress_ = v;
                update();
            });
            scrollIntoView(0, true);
            arrivedClear_ = platform::ScheduledTask(
                scheduler_, scheduler_.postAfter(kArrivalSeconds, [this, id] {
                    if (arrivedId_ != id) return;
                    kit::animate(
                        this, kit::Curve::easeOut(0.5), arrivedProgress_, 0,
                        [this](double v) {
                            arrivedProgress_ = v;
                            update();
                        },
                        [this, id] {
                            if (arrivedId_ == id) arrivedId_.reset();
                            update();
                        });
                }));
        }
    }
    update();
}

void CardStrip::selectedIndexChanged() {
    const std::optional<core::ClipItem> item = model_.selectedItem();
    const int64_t id = item ? item->id : 0;
    if (id != focusedId_) {
        focusedId_ = id;
        focusProgress_ = 0;
        kit::animate(this, kit::motion::cardFocus(), 0, 1, [this](double v) {
            focusProgress_ = v;
            update();
        });
    }
    scrollIntoView(model_.selectedIndex(), true);
    update();
}

int CardStrip::indexOf(int64_t id) const {
    const auto& items = model_.items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id) return static_cast<int>(i);
    return -1;
}

// --- painting -----------------------------------------------------------------------------------

void CardStrip::paintEmpty(QPainter& p) {
    const kit::Theme theme = kit::Theme::of(this);
    const bool searching = !model_.searchText().empty();
    const QString title = QString::fromStdString(
        palettetexts::emptyTitle(model_.searchText(), model_.typeFilter(), model_.filter()));
    const QString subtitle =
        QString::fromStdString(palettetexts::emptySubtitle(model_.searchText(), model_.filter()));
    const QFont titleFont = kit::font(13, kit::Weight::Medium);
    const QFont subtitleFont = kit::font(kit::TextStyle::Caption);
    const double width = std::max(40.0, static_cast<double>(this->width()) - 80);
    const kit::TextBlock sub = kit::layoutText(subtitle, subtitleFont, width, 2);
    const double symbolSize = 30;
    const double total = symbolSize + 6 + 18 + 6 + sub.size.height();
    double y = (height() - total) / 2;
    kit::symbols::paint(
        p, QRectF(width / 2 + 40 - symbolSize / 2, y, symbolSize, symbolSize),
        searching ? QStringLiteral("magnifyingglass") : QStringLiteral("doc.on.clipboard"),
        theme.color(kit::ColorToken::Secondary));
    y += symbolSize + 6;
    p.setFont(titleFont);
    p.setPen(theme.color(kit::ColorToken::Secondary));
    p.drawText(QRectF(40, y, width, 18), Qt::AlignCenter, kit::elideTail(title, titleFont, width));
    y += 18 + 6;
    p.setFont(subtitleFont);
    p.setPen(theme.color(kit::ColorToken::Tertiary));
    kit::drawText(p, sub, QPointF(40, y), width, kit::TextAlign::Center);
}

ClipCard::Image CardStrip::imageFor(const core::ClipItem& item) {
    ClipCard::Image none;
    if (item.kind != core::ClipKind::image || !item.imagePath || item.id < 0) return none;
    auto found = images_.find(item.id);
    if (found != images_.end()) {
        imageUse_.splice(imageUse_.begin(), imageUse_, found->second.use);
        return found->second.image;
    }
    ClipCard::Image pending;
    pending.status = ClipCard::Image::Status::pending;
    toDecode_.emplace_back(item.id, *item.imagePath);
    scheduleDecode();
    return pending;
}

void CardStrip::scheduleDecode() {
    if (decodeTask_) return;
    // After this paint: the decode never runs inside one.
    decodeTask_ = platform::ScheduledTask(
        scheduler_, scheduler_.postAfter(0, [this] { decodePendingImages(); }));
}

void CardStrip::decodePendingImages() {
    decodeTask_.release();
    const double ratio = devicePixelRatioF();
    const QSizeF area = ClipCard::previewSize() * ratio;
    std::vector<std::pair<int64_t, std::string>> work;
    work.swap(toDecode_);
    bool changed = false;
    for (const auto& [id, path] : work) {
        if (images_.count(id)) continue;
        CachedImage entry;
        if (auto thumbnail = CardStyle::thumbnail(path)) {
            entry.image.status = ClipCard::Image::Status::ready;
            entry.image.pixelSize = thumbnail->pixelSize;
            // Cover the preview area, no more: a 1024 px thumbnail drawn into a 178 pt card
            // would cost its full size on every paint.
            const QSize source = thumbnail->image.size();
            const double scale = std::min(
                1.0, std::max(area.width() / source.width(), area.height() / source.height()));
            QImage scaled = thumbnail->image.scaled(
                QSize(std::max(1, static_cast<int>(std::ceil(source.width() * scale))),
                      std::max(1, static_cast<int>(std::ceil(source.height() * scale)))),
                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(ratio);
            entry.bytes = static_cast<std::size_t>(scaled.sizeInBytes());
            entry.image.scaled = std::move(scaled);
        } else {
            entry.image.status = ClipCard::Image::Status::failed;
        }
        imageUse_.push_front(id);
        entry.use = imageUse_.begin();
        imageBytes_ += entry.bytes;
        images_.emplace(id, std::move(entry));
        changed = true;
    }
    while (imageBytes_ > kImageBudgetBytes && !imageUse_.empty()) {
        const int64_t oldest = imageUse_.back();
        imageUse_.pop_back();
        auto it = images_.find(oldest);
        if (it != images_.end()) {
            imageBytes_ -= it->second.bytes;
            images_.erase(it);
        }
    }
    if (changed) update();
}

void CardStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painted_.clear();
    const std::vector<core::ClipItem>& items = model_.items();
    if (items.empty()) {
        paintEmpty(p);
        return;
    }
    const kit::Theme theme = kit::Theme::of(this);
    const core::Time now = clock_.now();
    const int count = static_cast<int>(items.size());
    const double step = ClipCard::kWidth + kSpacing;
    // Shadows reach a little beyond a card: paint the neighbours whose shadow shows.
    const int first = std::max(0, static_cast<int>((offset_ - kPadding - 16) / step));
    const int selected = model_.selectedIndex();
    const std::set<int>& selection = model_.selection();
    for (int i = first; i < count; ++i) {
        const QRectF r = cardRect(i);
        if (r.left() > width() + 16) break;
        if (r.right() < -16) continue;
        const core::ClipItem& item = items[static_cast<std::size_t>(i)];
        ClipCard::State state;
        state.selected = i == selected;
        state.multiSelected = selection.count(i) > 0;
        state.focus = state.selected ? (item.id == focusedId_ ? focusProgress_ : 1.0) : 0.0;
        if (copiedId_ == item.id) state.copied = copiedProgress_;
        if (arrivedId_ == item.id) state.arrived = arrivedProgress_;
        ClipCard::paint(p, r.topLeft(), item, i, state, theme, imageFor(item), now);
        painted_.push_back(i);
    }
}

// --- input --------------------------------------------------------------------------------------

void CardStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressIndex_ = cardAt(event->position());
    pressPos_ = event->position().toPoint();
    pressModifiers_ = event->modifiers();
}

void CardStrip::mouseMoveEvent(QMouseEvent* event) {
    if (pressIndex_ < 0 || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressPos_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    const int index = pressIndex_;
    pressIndex_ = -1;
    startDrag(index);
}

void CardStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = pressIndex_;
    pressIndex_ = -1;
    if (inDoubleClick_) {
        inDoubleClick_ = false;
        return;
    }
    if (index < 0 || cardAt(event->position()) != index) return;
    const int64_t id = model_.items()[static_cast<std::size_t>(index)].id;
    const Qt::KeyboardModifiers modifiers = pressModifiers_;
    // A single click waits for the double-click interval: a double click cancels it, so its
    // first click does not also copy.
    const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    pendingClick_ =
        platform::ScheduledTask(scheduler_, scheduler_.postAfter(interval, [this, id, modifiers] {
            pendingClick_.release();
            singleClick(id, modifiers);
        }));
}

void CardStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pendingClick_.cancel();
    inDoubleClick_ = true;
    const int index = cardAt(event->position());
    if (index >= 0) doubleClick(index);
}

void CardStrip::singleClick(int64_t id, Qt::KeyboardModifiers modifiers) {
    const int index = indexOf(id);
    if (index < 0) return;
    if (modifiers & Qt::ControlModifier) {
        model_.toggleSelection(index);
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        model_.extendSelection(index);
        return;
    }
    model_.setSelection({});
    model_.setSelectedIndex(index);
    const core::ClipItem item = model_.items()[static_cast<std::size_t>(index)];
    // The badge only when the clipboard was written: otherwise it would contradict the paste
    // service's own line ("Original file no longer exists").
    if (!actions_.copy || !actions_.copy(item)) return;
    copiedId_ = id;
    kit::animate(this, kit::motion::copiedBadge(), 0, 1, [this](double v) {
        copiedProgress_ = v;
        update();
    });
    copiedClear_ =
        platform::ScheduledTask(scheduler_, scheduler_.postAfter(kCopiedSeconds, [this, id] {
            if (copiedId_ != id) return;
            kit::animate(
                this, kit::Curve::easeOut(0.25), copiedProgress_, 0,
                [this](double v) {
                    copiedProgress_ = v;
                    update();
                },
                [this, id] {
                    if (copiedId_ == id) copiedId_.reset();
                    update();
                });
        }));
    update();
}

void CardStrip::doubleClick(int index) {
    model_.setSelectedIndex(index);
    const core::ClipItem item = model_.items()[static_cast<std::size_t>(index)];
    if (actions_.pasteNow) actions_.pasteNow(item);
}

void CardStrip::contextMenuEvent(QContextMenuEvent* event) {
    const int index = cardAt(event->pos());
    if (index < 0 || !actions_.menu) return;
    const core::ClipItem item = model_.items()[static_cast<std::size_t>(index)];
    actions_.menu(item, index, event->globalPos());
}

void CardStrip::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    const int amount = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (scrollAnimation_) scrollAnimation_->stop();
    setScrollOffset(offset_ - amount);
    event->accept();
}

void CardStrip::startDrag(int index) {
    const core::ClipItem item = model_.items()[static_cast<std::size_t>(index)];
    auto* mime = new QMimeData;
    if (auto file = palettetexts::dragFile(item)) {
        mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(*file))});
    } else {
        mime->setText(QString::fromStdString(item.text));
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

}  // namespace app
