#pragma once
// Motion: the timing curves the views animate with (ease-in, ease-out, ease-in-out over a
// duration, and damped springs given by response and damping fraction), the durations the views
// use, and Reduce Motion.
//
// Reduce Motion is the installed Workspace's (KitServices.h), else the desktop's animation
// switch (DesktopSettings::animationsEnabled), read at every call of reduceMotion() and of
// animate(), never cached: under it every change is applied at once and no animation object is
// made.
//
// `Curve` is a value. animate() runs on the main thread; the animation it returns is owned by
// `owner` and ends with it.

#include <functional>

#include <QObject>

class QVariantAnimation;

namespace kit {

class Curve {
public:
    enum class Kind { Linear, EaseIn, EaseOut, EaseInOut, Spring };

    static Curve linear(double seconds);
    static Curve easeIn(double seconds);
    static Curve easeOut(double seconds);
    static Curve easeInOut(double seconds);
    // A spring that starts at rest: `response` is the period in seconds of the undamped
    // oscillation, `dampingFraction` 1 is critical damping, below 1 overshoots.
    static Curve spring(double response, double dampingFraction);

    Kind kind() const { return kind_; }
    // How long the animation runs: the duration, or for a spring the time after which it stays
    // within 0.1 % of its target.
    double duration() const;
    // Progress at `seconds` after the start: 0 at the start, 1 at the end (a spring may pass 1).
    double valueAt(double seconds) const;

    bool operator==(const Curve&) const = default;

private:
    Curve(Kind kind, double a, double b) : kind_(kind), a_(a), b_(b) {}
    Kind kind_;
    double a_;  // duration, or spring response
    double b_;  // spring damping fraction
};

// The durations and curves of the views, by use.
namespace motion {
// Capture toast: slide in, fade out, content change, icon pulse, hover.
inline Curve toastSlideIn() {
    return Curve::easeOut(0.28);
}
inline Curve toastFadeOut() {
    return Curve::easeIn(0.24);
}
inline Curve toastContent() {
    return Curve::spring(0.3, 0.75);
}
inline Curve toastPulseUp() {
    return Curve::spring(0.18, 0.5);
}
inline Curve toastPulseDown() {
    return Curve::spring(0.3, 0.7);
}
constexpr double kToastPulseHoldSeconds = 0.16;
inline Curve hover() {
    return Curve::spring(0.3, 0.7);
}
// HUD: shown for 1.4 s, then a 0.3 s fade.
constexpr double kHudHoldSeconds = 1.4;
inline Curve hudFade() {
    return Curve::linear(0.3);
}
// Palette overlays and cards.
inline Curve explorer() {
    return Curve::easeOut(0.15);
}
inline Curve overlay() {
    return Curve::easeOut(0.12);
}
inline Curve cardFocus() {
    return Curve::easeOut(0.12);
}
inline Curve cardArrival() {
    return Curve::easeOut(0.4);
}
inline Curve cardList() {
    return Curve::spring(0.35, 0.8);
}
inline Curve copiedBadge() {
    return Curve::spring(0.25, 0.8);
}
}  // namespace motion

// True while the desktop asks for reduced motion. Read anew at each call.
bool reduceMotion();

// Animates a number from `from` to `to` along `curve`, calling `apply` with each value (a spring
// may pass `to` on its way) and `done` once at the end. Under Reduce Motion, or for a curve of
// no duration, applies `to` and calls `done` before returning, and returns nullptr. The
// animation is a child of `owner`, stops when `owner` dies, and deletes itself when it ends.
QVariantAnimation* animate(QObject* owner, const Curve& curve, double from, double to,
                           std::function<void(double)> apply, std::function<void()> done = {});

}  // namespace kit
