#pragma once
// Shapes and effects every view draws with: rounded rectangles with continuous corners,
// capsules, strokes inside a shape's edge, soft shadows from a shared cache, translucent
// materials with an opaque fallback, and the gentle gradient of one colour.
//
// Shadows are blurred once per (size, corner radius, blur radius, colour) and kept in a
// process-wide cache of bounded size; painting a cached shadow is one image draw. Views paint
// their shadows themselves instead of carrying a graphics effect each (an effect re-renders and
// re-blurs the widget on every repaint).
//
// Free functions; the shadow cache is main-thread only.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

#include "app/kit/Theme.h"

class QPainter;

namespace kit {

// A rounded rectangle whose corners ease into the straight edges (continuous curvature) instead
// of meeting them at a circular arc. Each corner spans about 1.28 x radius along each edge,
// clamped to half the shorter side. Radius 0 gives the plain rectangle.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// A capsule: fully round ends along the shorter side.
QPainterPath capsule(const QRectF& rect);

// Strokes `path`'s shape inside its own edge: the shape is rebuilt inset by half the line width
// and stroked, so nothing is painted outside the filled shape.
enum class Shape { ContinuousRounded, Capsule, Circle };
QPainterPath shapePath(Shape shape, const QRectF& rect, double radius = 0);
void strokeInside(QPainter& painter, Shape shape, const QRectF& rect, double radius,
                  double lineWidth, const QColor& color);

// --- shadows ------------------------------------------------------------------------------------

struct ShadowSpec {
    double blurRadius = 20;  // how far the shadow spreads beyond the shape, in points
    QColor color = QColor(0, 0, 0, 84);
    QPointF offset = {0, 0};
    bool operator==(const ShadowSpec&) const = default;
};

// The shadow image of a shape of `size` and `cornerRadius` (continuous corners), padded by the
// blur radius on every side, at `devicePixelRatio`. Served from the cache after the first call.
QImage shadowImage(QSizeF size, double cornerRadius, const ShadowSpec& spec,
                   double devicePixelRatio = 1.0);
// Paints the shadow of a shape occupying `rect`.
void drawShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const ShadowSpec& spec);
// Number of shadows in the cache and how often it has blurred; for tests and benchmarks.
struct ShadowCacheStats {
    int entries = 0;
    int renders = 0;
};
ShadowCacheStats shadowCacheStats();
void clearShadowCache();

// Blurs the alpha of `image` (premultiplied ARGB) with three box passes per axis, close to a
// Gaussian of the given radius in pixels.
void blurImage(QImage& image, double radius);

// --- materials ----------------------------------------------------------------------------------

// Translucent surfaces, from the most see-through to the most solid; HudDark is the fixed dark
// glass of the HUD-like surfaces, the same in both appearances.
enum class Material { UltraThin, Thin, Regular, Thick, HudDark };

// The fill of a material: a translucent colour when windows can be translucent, an opaque one
// (the same tone over the window background) when they cannot.
QColor materialColor(Material material, const Theme& theme, bool translucent);
void paintMaterial(QPainter& painter, const QPainterPath& shape, Material material,
                   const Theme& theme, bool translucent);

// Whether windows can show translucency: a compositing manager runs on the X display, or the
// platform keeps alpha itself (offscreen). QUORVEL_COMPOSITOR=0/1 overrides. Checked at each call.
bool translucencyAvailable();

// --- gradients ----------------------------------------------------------------------------------

// The soft top-to-bottom gradient of one colour over `rect`: a little lighter at the top, the
// colour itself at the bottom.
QLinearGradient colorGradient(const QColor& color, const QRectF& rect);

}  // namespace kit
