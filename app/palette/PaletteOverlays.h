#pragma once
// The three overlays drawn over the palette: the pinboard and tag explorer (a small list under
// the top bar with its own filter field), the quick preview of the focused card and the
// keyboard cheat sheet (both on a dimmed backdrop that closes them on a click). They share one
// look: a material card with continuous corners, a faint white border inside and a shadow.
//
// The explorer's keys are the palette's (the controller runs them through the model); the
// overlays only show the model and write it on clicks. Each fades in (the explorer also slides
// down) unless Reduce Motion is on, read at each show.
//
// Identities (widgets, children of the palette view); main thread only.

#include <functional>
#include <optional>

#include <QWidget>

#include "core/ClipItem.h"

class QLineEdit;
class QPlainTextEdit;

namespace app {

class PickerModel;

// Fades a widget's painted content in over `seconds`; the widget paints with opacity().
class FadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit FadingOverlay(QWidget* parent);
    double opacity() const { return opacity_; }
    // Shows at once under Reduce Motion, else fades (and `slide` points down from the top).
    void appear(double seconds, double slide = 0);
    double slideOffset() const { return slide_ * (1 - opacity_); }

protected:
    // The second press of a double click has already acted: each click is one tap.
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    double opacity_ = 1;
    double slide_ = 0;
};

class ExplorerPopover : public FadingOverlay {
    Q_OBJECT
public:
    static constexpr int kWidth = 340;
    static constexpr int kMaxListHeight = 150;
    static constexpr int kTopPadding = 44;

    ExplorerPopover(PickerModel& model, QWidget* parent);

    QLineEdit* searchField() const { return field_; }
    // Rows' rectangles in widget coordinates (scrolled), for tests.
    QRectF rowRect(int index) const;
    QRectF chevronRect(int index) const;
    // Fits the popover to its rows and places it under the top bar of `palette`.
    void relayout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double rowHeight(int index) const;
    double rowTop(int index) const;
    double listHeight() const;
    void keepSelectionInView();

    PickerModel& model_;
    QLineEdit* field_;
    double scroll_ = 0;
};

class PreviewOverlay : public FadingOverlay {
    Q_OBJECT
public:
    PreviewOverlay(std::function<void()> onClose, QWidget* parent);
    void setItem(const core::ClipItem& item);
    // The card's rectangle (a click outside it closes).
    QRectF cardRect() const;
    bool showsImage() const { return !image_.isNull(); }
    QPlainTextEdit* textView() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCard();

    std::function<void()> onClose_;
    std::optional<core::ClipItem> item_;
    QImage image_;
    QPlainTextEdit* text_;
};

class CheatSheetOverlay : public FadingOverlay {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kMaxListHeight = 220;

    CheatSheetOverlay(std::function<void()> onClose, QWidget* parent);
    QRectF cardRect() const;
    QRectF closeRect() const;
    // The width of the key column: the widest keys text, at least 96.
    double keyColumnWidth() const;
    double scrollOffset() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double contentHeight() const;
    std::function<void()> onClose_;
    double scroll_ = 0;
};

}  // namespace app
