#include "app/kit/Motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QVariantAnimation>

#include "app/kit/DesktopSettings.h"
#include "app/kit/KitServices.h"
#include "platform/Workspace.h"

namespace kit {

namespace {

// The y of a CSS-style cubic timing curve from (0,0) to (1,1) with control points (x1,y1) and
// (x2,y2), at time fraction x: solve x(s) = x by Newton's method with a bisection fallback.
double cubicTiming(double x1, double y1, double x2, double y2, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    auto bez = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    auto dbez = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
    };
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bez(x1, x2, s) - x;
        if (std::abs(err) < 1e-7) return bez(y1, y2, s);
        const double d = dbez(x1, x2, s);
        if (std::abs(d) < 1e-6) break;
        s -= err / d;
    }
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 40; ++i) {
        const double v = bez(x1, x2, s);
        if (std::abs(v - x) < 1e-7) break;
        (v < x ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return bez(y1, y2, s);
}

constexpr double kSpringTolerance = 0.001;

}  // namespace

Curve Curve::linear(double seconds) {
    return {Kind::Linear, std::max(0.0, seconds), 0};
}
Curve Curve::easeIn(double seconds) {
    return {Kind::EaseIn, std::max(0.0, seconds), 0};
}
Curve Curve::easeOut(double seconds) {
    return {Kind::EaseOut, std::max(0.0, seconds), 0};
}
Curve Curve::easeInOut(double seconds) {
    return {Kind::EaseInOut, std::max(0.0, seconds), 0};
}
Curve Curve::spring(double response, double dampingFraction) {
    return {Kind::Spring, std::max(0.01, response), std::clamp(dampingFraction, 0.01, 1.0)};
}

double Curve::duration() const {
    if (kind_ != Kind::Spring) return a_;
    // The envelope of the deviation is at most about (1 + w0 t) e^(-zeta w0 t); step until it
    // stays under the tolerance. Closed forms exist per damping regime; a walk is clearer and
    // runs once per animation.
    const double w0 = 2 * std::numbers::pi / a_;
    const double decay = b_ * w0;
    double t = 0;
    const double step = 1.0 / 240;
    while (t < 10.0) {
        t += step;
        const double envelope = std::exp(-decay * t) * (1 + w0 * t);
        if (envelope < kSpringTolerance) break;
    }
    return t;
}

double Curve::valueAt(double seconds) const {
    const double d = duration();
    if (d <= 0 || seconds >= d) return 1.0;
    if (seconds <= 0) return 0.0;
    const double x = seconds / d;
    switch (kind_) {
        case Kind::Linear:
            return x;
        case Kind::EaseIn:
            return cubicTiming(0.42, 0, 1, 1, x);
        case Kind::EaseOut:
            return cubicTiming(0, 0, 0.58, 1, x);
        case Kind::EaseInOut:
            return cubicTiming(0.42, 0, 0.58, 1, x);
        case Kind::Spring:
            break;
    }
    const double w0 = 2 * std::numbers::pi / a_;
    const double zeta = b_;
    const double t = seconds;
    if (zeta >= 1.0) {
        return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    }
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    const double e = std::exp(-zeta * w0 * t);
    return 1 - e * (std::cos(wd * t) + (zeta * w0 / wd) * std::sin(wd * t));
}

bool reduceMotion() {
    if (platform::Workspace* ws = workspace()) return ws->reduceMotion();
    return !DesktopSettings::shared().animationsEnabled();
}

QVariantAnimation* animate(QObject* owner, const Curve& curve, double from, double to,
                           std::function<void(double)> apply, std::function<void()> done) {
    const double seconds = curve.duration();
    if (reduceMotion() || seconds <= 0 || !owner) {
        if (apply) apply(to);
        if (done) done();
        return nullptr;
    }
    auto* anim = new QVariantAnimation(owner);
    // The animation runs linearly in time; the curve maps elapsed seconds to progress, which
    // lets a spring pass its target, which QEasingCurve cannot express with parameters.
    anim->setStartValue(0.0);
    anim->setEndValue(seconds);
    anim->setDuration(std::max(1, static_cast<int>(std::lround(seconds * 1000))));
    QObject::connect(anim, &QVariantAnimation::valueChanged, owner,
                     [curve, from, to, apply](const QVariant& v) {
                         const double p = curve.valueAt(v.toDouble());
                         if (apply) apply(from + (to - from) * p);
                     });
    QObject::connect(anim, &QVariantAnimation::finished, owner, [to, apply, done] {
        if (apply) apply(to);
        if (done) done();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return anim;
}

}  // namespace kit
