#pragma once
// The capture toast's card, 340 x 74: icon or thumbnail with the count badge, title and
// subtitle, and the shortcut chip, on the regular material with corner radius 16. Hovering
// scales it to 1.02; the icon pulses when a toast arrives; a new text fades in. Every animation
// follows Reduce Motion. Main thread only.

#include <QFont>
#include <QRectF>
#include <QWidget>

#include <functional>

#include "app/feedback/CaptureToast.h"

namespace app {

class ToastView : public QWidget {
public:
    ToastView(const CaptureToast::Content* content, const int* count, QWidget* parent = nullptr);

    // The model changed: redraw, pulse the icon when `pulsed`, fade in a changed text.
    void modelChanged(bool pulsed, bool textChanged);
    void setOnOpen(std::function<void()> onOpen) { onOpen_ = std::move(onOpen); }

    // Where the title goes on a card of `cardWidth`: the shortcut chip shows only when the title
    // fits whole beside it, since a title cut to make room for the chip ("Secret copied —…")
    // would lose what the toast is for; without the chip the title takes the whole line.
    struct TitleLayout {
        bool showChip = false;
        double titleX = 0;
        double titleWidth = 0;
        QRectF chip;
    };
    static TitleLayout titleLayout(const QString& title, double cardWidth, double cardHeight);
    static QFont titleFont();

    bool hovered() const { return hovered_; }
    double pulseScale() const { return pulseScale_; }
    double hoverScale() const { return hoverScale_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);

    const CaptureToast::Content* content_;
    const int* count_;
    std::function<void()> onOpen_;
    bool hovered_ = false;
    double pulseScale_ = 1.0;
    double hoverScale_ = 1.0;
    double textOpacity_ = 1.0;
};

}  // namespace app
