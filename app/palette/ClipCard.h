#pragma once
// ClipCard: one card of the palette's strip, painted from a clip, its position and its state:
// a coloured header with the title, the relative age and a trailing slot (checkmark, app icon
// or Ctrl+N), a preview chosen by the clip's kind, a footer with badges and a size figure, and
// the focus border, arrival glow and "Copied!" badge. It keeps nothing and handles no input:
// the strip owns clicks, drags and the menu.
//
// Static painting; main thread only.

#include <optional>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include "app/kit/Theme.h"
#include "core/ClipItem.h"

class QPainter;

namespace app {

class ClipCard {
public:
    ClipCard() = delete;
    static constexpr double kWidth = 178;
    static constexpr double kHeight = 186;
    static constexpr double kRadius = 13;
    static constexpr double kHeaderHeight = 42;
    static constexpr double kFooterHeight = 24;

    struct State {
        bool selected = false;
        bool multiSelected = false;
        // Animation progress 0..1 of the "Copied!" badge and the arrival glow (0: absent).
        double copied = 0;
        double arrived = 0;
        // 1 when fully focused (scale 1.0), 0 when not (scale 0.97).
        double focus = 0;
    };

    // What the strip hands over for an image card: the thumbnail scaled for the card (none
    // while it is still being decoded: the area stays empty), and the file's pixel size.
    struct Image {
        enum class Status { none, pending, ready, failed };
        Status status = Status::none;
        QImage scaled;
        std::optional<QSize> pixelSize;
    };

    // Paints the card with its top-left corner at `origin` (shadow and scale included).
    static void paint(QPainter& painter, QPointF origin, const core::ClipItem& item, int index,
                      const State& state, const kit::Theme& theme, const Image& image,
                      core::Time now);
    // The card's rectangle at `origin`: its hit area.
    static QRectF rect(QPointF origin) { return QRectF(origin, QSizeF(kWidth, kHeight)); }
    // The size the preview area asks of a thumbnail, in logical points.
    static QSizeF previewSize() { return {kWidth, kHeight - kHeaderHeight - kFooterHeight}; }
};

}  // namespace app
