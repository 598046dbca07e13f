#include "app/kit/Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include <QCache>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include "app/kit/X11Support.h"

namespace kit {

namespace {

// Corner extent relative to the radius: the corner reaches this far along each edge, and with
// the exponent below its middle sits about as far from the corner point as a circular arc of
// `radius` would (0.31 r against 0.29 r).
constexpr double kCornerExtent = 1.5;
// Superellipse exponent of the corner: 2 would be an ellipse quadrant; above 2 the curvature
// falls to zero where the corner meets the edge, which is what makes the corner continuous.
constexpr double kCornerExponent = 3.0;
constexpr int kCornerSegments = 16;

// The corner's outline in unit terms, computed once: point i is (a, b), the fractions of the
// extent outward in x and in y, for the superellipse |a|^n + |b|^n = 1, going from (0, 1) to (1,
// 0).
struct CornerTable {
    double a[kCornerSegments + 1];
    double b[kCornerSegments + 1];
    CornerTable() {
        for (int i = 0; i <= kCornerSegments; ++i) {
            const double theta = (std::numbers::pi / 2) * i / kCornerSegments;
            a[i] = std::pow(std::max(0.0, std::sin(theta)), 2.0 / kCornerExponent);
            b[i] = std::pow(std::max(0.0, std::cos(theta)), 2.0 / kCornerExponent);
        }
    }
};

const CornerTable& cornerTable() {
    static const CornerTable t;
    return t;
}

// Appends one corner to `path`. (cx, cy) is the rectangle's corner point, (sx, sy) the
// directions pointing into the rectangle from it, e the corner's extent along each edge.
// `fromHorizontalEdge`: the path arrives along the top or bottom edge (else along a side).
void addCorner(QPainterPath& path, double cx, double cy, double e, int sx, int sy,
               bool fromHorizontalEdge) {
    const CornerTable& t = cornerTable();
    const double ox = cx + sx * e;
    const double oy = cy + sy * e;
    for (int i = 1; i <= kCornerSegments; ++i) {
        const double a = fromHorizontalEdge ? t.a[i] : t.b[i];
        const double b = fromHorizontalEdge ? t.b[i] : t.a[i];
        path.lineTo(ox - sx * e * a, oy - sy * e * b);
    }
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    const double half = std::min(rect.width(), rect.height()) / 2;
    const double e = std::min(radius * kCornerExtent, half);
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // Clockwise from the top edge, just after the top-left corner.
    path.moveTo(l + e, t);
    path.lineTo(r - e, t);
    addCorner(path, r, t, e, -1, +1, true);
    path.lineTo(r, b - e);
    addCorner(path, r, b, e, -1, -1, false);
    path.lineTo(l + e, b);
    addCorner(path, l, b, e, +1, -1, true);
    path.lineTo(l, t + e);
    addCorner(path, l, t, e, +1, +1, false);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const double r = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath shapePath(Shape shape, const QRectF& rect, double radius) {
    switch (shape) {
        case Shape::ContinuousRounded:
            return continuousRoundedRect(rect, radius);
        case Shape::Capsule:
            return capsule(rect);
        case Shape::Circle: {
            QPainterPath p;
            const double d = std::min(rect.width(), rect.height());
            p.addEllipse(QRectF(rect.center().x() - d / 2, rect.center().y() - d / 2, d, d));
            return p;
        }
    }
    return {};
}

namespace {

// The band of an inside stroke as a tinted image, cached: the band is not convex, and the
// rasteriser fills such shapes an order of magnitude slower than the convex card shape itself.
QCache<QString, QImage>& bandCache() {
    static QCache<QString, QImage> cache(8 * 1024);  // kilobytes
    return cache;
}

QImage bandImage(Shape shape, QSizeF size, double radius, double lineWidth, const QColor& color,
                 double dpr) {
    const QString key = QStringLiteral("%1 %2x%3 r%4 w%5 c%6 d%7")
                            .arg(static_cast<int>(shape))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(lineWidth)
                            .arg(color.rgba(), 0, 16)
                            .arg(dpr);
    if (QImage* hit = bandCache().object(key)) return *hit;
    QImage img(static_cast<int>(std::ceil(size.width() * dpr)),
               static_cast<int>(std::ceil(size.height() * dpr)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const QRectF rect(QPointF(0, 0), size);
        QPainterPath band = shapePath(shape, rect, radius);
        const QRectF inner = rect.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
        if (!inner.isEmpty())
            band.addPath(shapePath(shape, inner, std::max(0.0, radius - lineWidth)));
        band.setFillRule(Qt::OddEvenFill);
        p.fillPath(band, color);
    }
    img.setDevicePixelRatio(dpr);
    bandCache().insert(key, new QImage(img), std::max<qsizetype>(1, img.sizeInBytes() / 1024));
    return img;
}

}  // namespace

void strokeInside(QPainter& painter, Shape shape, const QRectF& rect, double radius,
                  double lineWidth, const QColor& color) {
    if (lineWidth <= 0 || color.alpha() == 0 || rect.isEmpty()) return;
    // The band between the shape and the shape inset by the line width: it cannot reach
    // outside the shape.
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawImage(rect.topLeft(), bandImage(shape, rect.size(), radius, lineWidth, color, dpr));
}

// --- shadows ------------------------------------------------------------------------------------

namespace {

struct ShadowCache {
    // Cost is the image's size in kilobytes; 16 MB holds a few hundred card-sized shadows.
    QCache<QString, QImage> images{16 * 1024};
    int renders = 0;
};

ShadowCache& cache() {
    static ShadowCache c;
    return c;
}

// One box blur pass of radius r over a line of n alpha values with stride `step`.
void boxPass(uchar* data, int n, int step, int r, std::vector<int>& tmp) {
    if (r <= 0 || n <= 0) return;
    tmp.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) tmp[static_cast<size_t>(i)] = data[i * step];
    const int window = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i) sum += tmp[static_cast<size_t>(std::clamp(i, 0, n - 1))];
    for (int i = 0; i < n; ++i) {
        data[i * step] = static_cast<uchar>(sum / window);
        const int out = std::clamp(i - r, 0, n - 1);
        const int in = std::clamp(i + r + 1, 0, n - 1);
        sum += tmp[static_cast<size_t>(in)] - tmp[static_cast<size_t>(out)];
    }
}

}  // namespace

void blurImage(QImage& image, double radius) {
    if (radius <= 0 || image.isNull()) return;
    // Three box passes of width w approximate a Gaussian with sigma^2 = (w^2 - 1) / 4; the
    // shadow's "radius" is taken as about two sigma, as drop shadows are usually specified.
    const double sigma = radius / 2.0;
    const int r =
        std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha.width(), h = alpha.height();
    std::vector<int> tmp;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxPass(alpha.scanLine(y), w, 1, r, tmp);
        for (int x = 0; x < w; ++x)
            boxPass(alpha.bits() + x, h, static_cast<int>(alpha.bytesPerLine()), r, tmp);
    }
    image = alpha;
}

QImage shadowImage(QSizeF size, double cornerRadius, const ShadowSpec& spec,
                   double devicePixelRatio) {
    const QString key = QStringLiteral("%1x%2 r%3 b%4 c%5 d%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(spec.blurRadius)
                            .arg(spec.color.rgba(), 0, 16)
                            .arg(devicePixelRatio);
    auto& c = cache();
    if (QImage* hit = c.images.object(key)) return *hit;

    const double pad = std::max(0.0, spec.blurRadius);
    const QSize pixels(static_cast<int>(std::ceil((size.width() + 2 * pad) * devicePixelRatio)),
                       static_cast<int>(std::ceil((size.height() + 2 * pad) * devicePixelRatio)));
    QImage mask(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(devicePixelRatio, devicePixelRatio);
        p.fillPath(continuousRoundedRect(QRectF(QPointF(pad, pad), size), cornerRadius), Qt::black);
    }
    blurImage(mask, spec.blurRadius * devicePixelRatio);
    // Colour the blurred alpha.
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), spec.color);
    }
    out.setDevicePixelRatio(devicePixelRatio);
    ++c.renders;
    const int cost = std::max(1, static_cast<int>(out.sizeInBytes() / 1024));
    c.images.insert(key, new QImage(out), cost);
    return out;
}

void drawShadow(QPainter& painter, const QRectF& rect, double cornerRadius,
                const ShadowSpec& spec) {
    if (rect.isEmpty() || spec.color.alpha() == 0) return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = shadowImage(rect.size(), cornerRadius, spec, dpr);
    const double pad = std::max(0.0, spec.blurRadius);
    painter.drawImage(
        QPointF(rect.left() - pad + spec.offset.x(), rect.top() - pad + spec.offset.y()), img);
}

ShadowCacheStats shadowCacheStats() {
    return {static_cast<int>(cache().images.count()), cache().renders};
}

void clearShadowCache() {
    cache().images.clear();
    cache().renders = 0;
}

// --- materials ----------------------------------------------------------------------------------

QColor materialColor(Material material, const Theme& theme, bool translucent) {
    const bool dark = theme.isDark();
    // Tone and opacity per material: lighter surfaces let more of what is behind show through.
    QColor tone;
    double alpha = 1;
    switch (material) {
        case Material::UltraThin:
            tone = dark ? QColor(38, 38, 40) : QColor(246, 246, 246);
            alpha = 0.72;
            break;
        case Material::Thin:
            tone = dark ? QColor(40, 40, 42) : QColor(244, 244, 244);
            alpha = 0.80;
            break;
        case Material::Regular:
            tone = dark ? QColor(44, 44, 46) : QColor(240, 240, 240);
            alpha = 0.88;
            break;
        case Material::Thick:
            tone = dark ? QColor(48, 48, 50) : QColor(236, 236, 236);
            alpha = 0.94;
            break;
        case Material::HudDark:
            tone = QColor(0, 0, 0);
            alpha = 0.78;
            break;
    }
    if (!translucent) {
        // Without a compositor the alpha would show as black: use the colour the surface has
        // over a plain window background, fully opaque.
        if (material == Material::HudDark) return QColor(56, 56, 56);
        const QColor under = theme.color(ColorToken::WindowBackground);
        auto mix = [alpha](int top, int bottom) {
            return static_cast<int>(std::lround(top * alpha + bottom * (1 - alpha)));
        };
        return QColor(mix(tone.red(), under.red()), mix(tone.green(), under.green()),
                      mix(tone.blue(), under.blue()));
    }
    tone.setAlphaF(static_cast<float>(alpha));
    return tone;
}

void paintMaterial(QPainter& painter, const QPainterPath& shape, Material material,
                   const Theme& theme, bool translucent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, materialColor(material, theme, translucent));
    painter.restore();
}

bool translucencyAvailable() {
    if (const char* o = std::getenv("QUORVEL_COMPOSITOR"); o && *o) {
        return std::strcmp(o, "0") != 0 && std::strcmp(o, "false") != 0;
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return x11::compositorRunning();
    // Offscreen and other platforms keep window alpha themselves.
    return true;
}

QLinearGradient colorGradient(const QColor& color, const QRectF& rect) {
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    QColor top = color;
    // A little toward white at the top, keeping the hue and the alpha.
    top.setHsvF(color.hsvHueF() < 0 ? 0 : color.hsvHueF(), color.hsvSaturationF() * 0.85f,
                std::min(1.0f, color.valueF() * 1.08f + 0.04f), color.alphaF());
    g.setColorAt(0, top);
    g.setColorAt(1, color);
    return g;
}

}  // namespace kit
