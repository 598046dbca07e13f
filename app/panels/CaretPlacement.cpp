#include "app/panels/CaretPlacement.h"

#include <algorithm>
#include <cmath>

namespace app::caret {

QRectF toLogical(const platform::ScreenRectF& pixels, const std::vector<ScreenScale>& screens) {
    for (const ScreenScale& screen : screens) {
        const double ratio = screen.devicePixelRatio > 0 ? screen.devicePixelRatio : 1.0;
        const QRectF device(screen.geometry.topLeft(), QSizeF(screen.geometry.width() * ratio,
                                                              screen.geometry.height() * ratio));
        if (!device.contains(QPointF(pixels.x, pixels.y))) continue;
        const QPointF origin = screen.geometry.topLeft();
        return QRectF(origin.x() + (pixels.x - origin.x()) / ratio,
                      origin.y() + (pixels.y - origin.y()) / ratio, pixels.width / ratio,
                      pixels.height / ratio);
    }
    return QRectF(pixels.x, pixels.y, pixels.width, pixels.height);
}

bool usableRangeBounds(const platform::ScreenRectF& rect) {
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height)) {
        return false;
    }
    return rect.height > 0 || rect.x != 0 || rect.y != 0;
}

std::optional<platform::ScreenRectF> caretRect(const platform::FocusedTextGeometry& geometry) {
    for (const auto& [range, bounds] : geometry.rangeBounds) {
        if (bounds && usableRangeBounds(*bounds)) return bounds;
    }
    return std::nullopt;
}

std::optional<platform::ScreenRectF> elementRect(const platform::FocusedTextGeometry& geometry) {
    if (!geometry.elementExtents) return std::nullopt;
    const platform::ScreenRect& e = *geometry.elementExtents;
    if (e.width <= 1 || e.height <= 1) return std::nullopt;
    return platform::ScreenRectF{static_cast<double>(e.x), static_cast<double>(e.y),
                                 static_cast<double>(e.width), static_cast<double>(e.height)};
}

Anchor anchorFor(const std::optional<platform::FocusedTextGeometry>& geometry,
                 std::int64_t frontmostPid, QPoint pointer,
                 const std::vector<ScreenScale>& screens) {
    const bool usable =
        geometry && !(frontmostPid > 0 && geometry->pid > 0 && geometry->pid != frontmostPid);
    if (usable) {
        if (auto rect = caretRect(*geometry)) return {toLogical(*rect, screens), AnchorKind::Caret};
        if (auto rect = elementRect(*geometry))
            return {toLogical(*rect, screens), AnchorKind::Element};
    }
    return {QRectF(pointer, QSizeF(0, 0)), AnchorKind::Pointer};
}

QPoint panelOrigin(const Anchor& anchor, QSize size, const QRect& visible) {
    const int w = size.width();
    const int h = size.height();
    const int left = visible.x();
    const int right = visible.x() + visible.width();
    const int top = visible.y();
    const int bottom = visible.y() + visible.height();

    const int offset = anchor.kind == AnchorKind::Pointer ? kPointerOffsetX : kRectOffsetX;
    int x = static_cast<int>(std::lround(anchor.rect.left())) + offset;
    x = std::max(x, left + kMargin);
    x = std::min(x, right - w - kMargin);

    const int anchorTop = static_cast<int>(std::floor(anchor.rect.top()));
    const int anchorBottom = static_cast<int>(std::ceil(anchor.rect.top() + anchor.rect.height()));
    const int below = anchorBottom + kMargin;
    const int above = anchorTop - kMargin - h;
    const bool belowFits = below + h <= bottom - kMargin;
    const bool aboveFits = above >= top + kMargin;

    int y = belowFits ? below : aboveFits ? above : below;
    if (y + h > bottom - kMargin) {
        y = aboveFits ? above : bottom - kMargin - h;
    } else if (y < top + kMargin) {
        y = top + kMargin;
    }
    return {x, y};
}

}  // namespace app::caret
