#pragma once
// Where the caret picker opens: the anchor it opens beside (the caret's rectangle, else the
// focused element's, else the pointer), and the panel's origin on the anchor's screen. Pure
// functions in Qt's logical coordinates (top-left origin, y growing downward), so every rule is
// a table test.
//
// Values and pure functions; any thread.

#include <optional>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include "platform/FocusTracker.h"

namespace app::caret {

enum class AnchorKind { Caret, Element, Pointer };

struct Anchor {
    QRectF rect;  // zero size for the pointer
    AnchorKind kind = AnchorKind::Pointer;
    bool operator==(const Anchor&) const = default;
};

// One screen as Qt lays it out: its logical geometry and its device pixel ratio. Qt keeps a
// screen's top-left corner in device pixels and scales only its size.
struct ScreenScale {
    QRect geometry;
    double devicePixelRatio = 1.0;
};

// A rectangle of the accessibility layer (X pixels) in Qt's logical coordinates: scaled by the
// ratio of the screen whose device area holds its top-left corner; unchanged when none does.
QRectF toLogical(const platform::ScreenRectF& pixels, const std::vector<ScreenScale>& screens);

// The bounds an application gave for a range are usable when width and height are finite, the
// origin is finite, and the height is above 0 or the origin is not (0, 0).
bool usableRangeBounds(const platform::ScreenRectF& rect);
// The first usable range bounds, in the order given.
std::optional<platform::ScreenRectF> caretRect(const platform::FocusedTextGeometry& geometry);
// The element's extents when wider and taller than 1.
std::optional<platform::ScreenRectF> elementRect(const platform::FocusedTextGeometry& geometry);

// The anchor from a geometry answer: caret, else element, else the pointer. A geometry of
// another process than the frontmost application's is not used (the followed focus can lag
// behind, or sit in a window the user has left); `frontmostPid` 0 means unknown.
Anchor anchorFor(const std::optional<platform::FocusedTextGeometry>& geometry,
                 std::int64_t frontmostPid, QPoint pointer,
                 const std::vector<ScreenScale>& screens);

inline constexpr int kMargin = 8;
inline constexpr int kRectOffsetX = -6;
inline constexpr int kPointerOffsetX = 12;

// The panel's top-left for a panel of `size` beside `anchor` inside the visible frame: below
// the anchor (top 8 under it) when that fits 8 above the frame's bottom, else above it (bottom
// 8 over it) when that fits 8 under the frame's top, else below and pushed up; never into the
// frame's outer 8 on the left, right and top.
QPoint panelOrigin(const Anchor& anchor, QSize size, const QRect& visible);

}  // namespace app::caret
