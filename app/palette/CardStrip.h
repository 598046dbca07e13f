#pragma once
// CardStrip: the palette's middle band. One horizontal row of clip cards, painted by the strip
// itself (only the cards in view are painted), scrolled by the wheel and kept on the focused
// card; or the empty state when there are no cards. Clicks become model changes and copies: a
// single click waits for the desktop's double-click interval (a double click cancels it and
// pastes instead), Ctrl- and Shift-clicks build the multi-selection, a drag carries the clip
// out, a right click opens the card menu. Cards are identified by clip id.
//
// Images are drawn from copies scaled to the card at the screen's pixel ratio, kept under a
// byte budget (least recently drawn dropped first) and decoded after the paint that asked for
// them, so a card waiting for its image shows that area empty for a frame.
//
// Identity (a widget); main thread only. The model, scheduler and clock must outlive it.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "app/palette/ClipCard.h"
#include "core/ClipItem.h"
#include "platform/Scheduler.h"

class QVariantAnimation;

namespace base {
class Clock;
}

namespace app {

class PickerModel;

class CardStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPadding = 20;
    static constexpr double kSpacing = 14;
    static constexpr double kTop = 4;
    static constexpr double kCopiedSeconds = 0.9;
    static constexpr double kArrivalSeconds = 1.1;
    static constexpr double kArrivalWindow = 5.0;
    static constexpr std::size_t kImageBudgetBytes = 64u * 1024u * 1024u;

    struct Actions {
        // A plain click's copy; true when the clipboard was written.
        std::function<bool(const core::ClipItem&)> copy;
        // A double click: close the palette and paste this one clip.
        std::function<void(const core::ClipItem&)> pasteNow;
        // A right click at a global position.
        std::function<void(const core::ClipItem&, int index, QPoint globalPos)> menu;
    };

    CardStrip(PickerModel& model, platform::Scheduler& scheduler, base::Clock& clock,
              Actions actions, QWidget* parent = nullptr);
    ~CardStrip() override;

    // The card's rectangle in widget coordinates at the present scroll offset.
    QRectF cardRect(int index) const;
    int cardAt(QPointF point) const;
    double scrollOffset() const { return offset_; }
    double maxScrollOffset() const;
    void setScrollOffset(double offset);
    std::optional<int64_t> copiedId() const { return copiedId_; }
    std::optional<int64_t> arrivedId() const { return arrivedId_; }
    // The card indices the last paint drew, for tests and benchmarks.
    const std::vector<int>& paintedIndices() const { return painted_; }
    std::size_t imageBytes() const { return imageBytes_; }
    std::size_t imageCount() const { return images_.size(); }
    // Decodes the images the last paint asked for now (tests and benchmarks).
    void decodePendingImages();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void itemsChanged();
    void selectedIndexChanged();
    void scrollIntoView(int index, bool animated);
    void singleClick(int64_t id, Qt::KeyboardModifiers modifiers);
    void doubleClick(int index);
    void startDrag(int index);
    int indexOf(int64_t id) const;
    void paintEmpty(QPainter& painter);
    ClipCard::Image imageFor(const core::ClipItem& item);
    void scheduleDecode();

    PickerModel& model_;
    platform::Scheduler& scheduler_;
    base::Clock& clock_;
    Actions actions_;

    double offset_ = 0;
    QPointer<QVariantAnimation> scrollAnimation_;
    std::vector<int> painted_;

    std::optional<int64_t> copiedId_;
    double copiedProgress_ = 0;
    platform::ScheduledTask copiedClear_;
    std::optional<int64_t> arrivedId_;
    double arrivedProgress_ = 0;
    platform::ScheduledTask arrivedClear_;
    std::optional<int64_t> firstId_;
    int64_t focusedId_ = 0;
    double focusProgress_ = 1;

    int pressIndex_ = -1;
    QPoint pressPos_;
    Qt::KeyboardModifiers pressModifiers_;
    bool inDoubleClick_ = false;
    platform::ScheduledTask pendingClick_;

    struct CachedImage {
        ClipCard::Image image;
        std::size_t bytes = 0;
        std::list<int64_t>::iterator use;
    };
    std::map<int64_t, CachedImage> images_;
    std::list<int64_t> imageUse_;  // most recently drawn first
    std::vector<std::pair<int64_t, std::string>> toDecode_;
    std::size_t imageBytes_ = 0;
    platform::ScheduledTask decodeTask_;
};

}  // namespace app
