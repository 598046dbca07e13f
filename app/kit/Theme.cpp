#include "app/kit/Theme.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "app/kit/DesktopSettings.h"

namespace kit {

namespace {

Appearance gAppearance = Appearance::System;
QString gAccentName = QStringLiteral("system");

// Property a panel sets on its window when it carries an appearance of its own
// (FloatingPanel::setAppearance); absent means "inherit".
constexpr const char* kWindowAppearanceProperty = "kitAppearance";

struct Pair {
    QRgb light;
    QRgb dark;
};

QColor pick(const Pair& p, bool dark) {
    return QColor::fromRgba(dark ? p.dark : p.light);
}

QRgb rgba(int r, int g, int b, double a) {
    return qRgba(r, g, b, static_cast<int>(std::lround(a * 255.0)));
}

// The standard colours: one hue each, a little lifted in dark appearance so they keep their
// contrast on dark surfaces.
Pair standard(ColorToken token) {
    switch (token) {
        case ColorToken::Orange:
            return {qRgb(255, 149, 0), qRgb(255, 159, 10)};
        case ColorToken::Red:
            return {qRgb(255, 59, 48), qRgb(255, 69, 58)};
        case ColorToken::Blue:
            return {qRgb(0, 122, 255), qRgb(10, 132, 255)};
        case ColorToken::Green:
            return {qRgb(40, 205, 65), qRgb(50, 215, 75)};
        case ColorToken::Purple:
            return {qRgb(175, 82, 222), qRgb(191, 90, 242)};
        case ColorToken::Pink:
            return {qRgb(255, 45, 85), qRgb(255, 55, 95)};
        case ColorToken::Teal:
            return {qRgb(48, 176, 199), qRgb(64, 200, 224)};
        case ColorToken::Mint:
            return {qRgb(0, 199, 190), qRgb(99, 230, 226)};
        case ColorToken::Indigo:
            return {qRgb(88, 86, 214), qRgb(94, 92, 230)};
        case ColorToken::Yellow:
            return {qRgb(255, 204, 0), qRgb(255, 214, 10)};
        case ColorToken::Gray:
            return {qRgb(142, 142, 147), qRgb(152, 152, 157)};
        default:
            return {qRgb(0, 0, 0), qRgb(0, 0, 0)};
    }
}

QFont::Weight qtWeight(Weight w) {
    switch (w) {
        case Weight::Regular:
            return QFont::Normal;
        case Weight::Medium:
            return QFont::Medium;
        case Weight::Semibold:
            return QFont::DemiBold;
        case Weight::Bold:
            return QFont::Bold;
        case Weight::Heavy:
            return QFont::Black;
    }
    return QFont::Normal;
}

}  // namespace

Appearance appearanceFromString(const QString& value) {
    if (value == QLatin1String("light")) return Appearance::Light;
    if (value == QLatin1String("dark")) return Appearance::Dark;
    return Appearance::System;
}

std::optional<Appearance> windowAppearance(Appearance setting) {
    if (setting == Appearance::System) return std::nullopt;
    return setting;
}

// --- Color --------------------------------------------------------------------------------------

Color Color::fixed(const QColor& color) {
    Color c(ColorToken::Clear, 1.0);
    c.isFixed_ = true;
    c.fixed_ = color.rgba();
    return c;
}

Color Color::opacity(double factor) const {
    Color c = *this;
    c.opacity_ = std::clamp(opacity_ * factor, 0.0, 1.0);
    return c;
}

std::optional<ColorToken> Color::token() const {
    if (isFixed_) return std::nullopt;
    return token_;
}

// --- Theme --------------------------------------------------------------------------------------

Theme Theme::current() {
    const bool dark = resolvesDark(gAppearance);
    return Theme(dark, accentColor(gAccentName, dark));
}

Theme Theme::of(const QWidget* widget) {
    if (widget) {
        const QVariant v = widget->window()->property(kWindowAppearanceProperty);
        if (v.isValid()) {
            const bool dark = static_cast<Appearance>(v.toInt()) == Appearance::Dark;
            return Theme(dark, accentColor(gAccentName, dark));
        }
    }
    return current();
}

QColor Theme::color(ColorToken token) const {
    const bool d = dark_;
    switch (token) {
        case ColorToken::Primary:
            return QColor::fromRgba(d ? rgba(255, 255, 255, 0.85) : rgba(0, 0, 0, 0.85));
        case ColorToken::Secondary:
            return QColor::fromRgba(d ? rgba(255, 255, 255, 0.55) : rgba(0, 0, 0, 0.50));
        case ColorToken::Tertiary:
            return QColor::fromRgba(d ? rgba(255, 255, 255, 0.25) : rgba(0, 0, 0, 0.26));
        case ColorToken::Quaternary:
            return QColor::fromRgba(d ? rgba(255, 255, 255, 0.10) : rgba(0, 0, 0, 0.10));
        case ColorToken::WindowBackground:
            return d ? QColor(50, 50, 52) : QColor(236, 236, 236);
        case ColorToken::ControlBackground:
            return d ? QColor(30, 30, 30) : QColor(255, 255, 255);
        case ColorToken::Separator:
            return QColor::fromRgba(d ? rgba(255, 255, 255, 0.10) : rgba(0, 0, 0, 0.10));
        // The card surface: a near-black blue-grey in dark, a warm paper white in light.
        case ColorToken::CardBody:
            return d ? QColor::fromRgbF(0.11f, 0.11f, 0.13f)
                     : QColor::fromRgbF(0.99f, 0.965f, 0.925f);
        case ColorToken::Accent:
            return accent_;
        case ColorToken::Black:
            return QColor(0, 0, 0);
        case ColorToken::White:
            return QColor(255, 255, 255);
        case ColorToken::Clear:
            return QColor(0, 0, 0, 0);
        default:
            return pick(standard(token), d);
    }
}

QColor Theme::resolve(const Color& c) const {
    QColor out = c.token() ? color(*c.token()) : c.fixedValue();
    out.setAlphaF(static_cast<float>(out.alphaF() * c.alphaFactor()));
    return out;
}

QPalette Theme::palette() const {
    QPalette p;
    const QColor window = color(ColorToken::WindowBackground);
    const QColor base = color(ColorToken::ControlBackground);
    const QColor text = dark_ ? QColor(235, 235, 235) : QColor(28, 28, 30);
    const QColor disabled = dark_ ? QColor(120, 120, 124) : QColor(160, 160, 164);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, dark_ ? QColor(40, 40, 42) : QColor(245, 245, 245));
    p.setColor(QPalette::ToolTipBase, dark_ ? QColor(60, 60, 62) : QColor(255, 255, 240));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, color(ColorToken::Tertiary));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, dark_ ? QColor(64, 64, 66) : QColor(248, 248, 248));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 69, 58));
    p.setColor(QPalette::Light, dark_ ? QColor(80, 80, 82) : QColor(255, 255, 255));
    p.setColor(QPalette::Midlight, dark_ ? QColor(70, 70, 72) : QColor(225, 225, 225));
    p.setColor(QPalette::Mid, dark_ ? QColor(44, 44, 46) : QColor(190, 190, 190));
    p.setColor(QPalette::Dark, dark_ ? QColor(24, 24, 26) : QColor(160, 160, 160));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, accent_);
    p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    p.setColor(QPalette::Link, color(ColorToken::Blue));
    p.setColor(QPalette::LinkVisited, color(ColorToken::Purple));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

bool resolvesDark(Appearance appearance) {
    switch (appearance) {
        case Appearance::Light:
            return false;
        case Appearance::Dark:
            return true;
        case Appearance::System:
            break;
    }
    return DesktopSettings::shared().colorScheme() == ColorScheme::Dark;
}

void applyAppearance(Appearance appearance) {
    gAppearance = appearance;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // While the setting follows the system, a change of the desktop's scheme re-applies it.
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(&DesktopSettings::shared(), &DesktopSettings::colorSchemeChanged, app, [] {
            if (gAppearance == Appearance::System) applyAppearance(Appearance::System);
        });
    }
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    const Theme theme = Theme::current();
    QApplication::setPalette(theme.palette());
    // Windows with an appearance of their own keep it; the rest repaint in the new theme.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->property(kWindowAppearanceProperty).isValid()) w->update();
    }
}

Appearance currentAppearance() {
    return gAppearance;
}

const std::vector<NamedColor>& accents() {
    static const std::vector<NamedColor> list = {
        {QStringLiteral("system"), Color(ColorToken::Accent)},
        {QStringLiteral("blue"), Color(ColorToken::Blue)},
        {QStringLiteral("purple"), Color(ColorToken::Purple)},
        {QStringLiteral("pink"), Color(ColorToken::Pink)},
        {QStringLiteral("red"), Color(ColorToken::Red)},
        {QStringLiteral("orange"), Color(ColorToken::Orange)},
        {QStringLiteral("green"), Color(ColorToken::Green)},
        {QStringLiteral("teal"), Color(ColorToken::Teal)},
        {QStringLiteral("indigo"), Color(ColorToken::Indigo)},
    };
    return list;
}

void setAccentName(const QString& name) {
    gAccentName = name;
}
QString accentName() {
    return gAccentName;
}

QColor accentColor(const QString& name, bool dark) {
    for (const auto& entry : accents()) {
        if (entry.name != name) continue;
        const auto token = entry.color.token();
        if (token && *token != ColorToken::Accent) return pick(standard(*token), dark);
        break;
    }
    return systemAccent(dark);
}

QColor systemAccent(bool dark) {
    if (auto c = DesktopSettings::shared().accentColor()) return *c;
    return pick(standard(ColorToken::Blue), dark);
}

const std::vector<NamedColor>& namedColors() {
    static const std::vector<NamedColor> list = {
        {QStringLiteral("orange"), Color(ColorToken::Orange)},
        {QStringLiteral("red"), Color(ColorToken::Red)},
        {QStringLiteral("blue"), Color(ColorToken::Blue)},
        {QStringLiteral("green"), Color(ColorToken::Green)},
        {QStringLiteral("purple"), Color(ColorToken::Purple)},
        {QStringLiteral("pink"), Color(ColorToken::Pink)},
        {QStringLiteral("teal"), Color(ColorToken::Teal)},
        {QStringLiteral("indigo"), Color(ColorToken::Indigo)},
    };
    return list;
}

// --- text ---------------------------------------------------------------------------------------

QFont font(double points, Weight weight, Design design) {
    QFont f = design == Design::Monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                           : QApplication::font();
    if (design == Design::Monospaced) f.setStyleHint(QFont::Monospace);
    // A point here is a logical pixel: sizing through the screen's logical DPI keeps layouts
    // independent of the desktop's font DPI and still allows fractional sizes (13.5, 11.5).
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    if (dpi <= 0) dpi = 96.0;
    f.setPointSizeF(std::max(1.0, points) * 72.0 / dpi);
    f.setWeight(qtWeight(weight));
    return f;
}

QFont font(TextStyle style, Design design) {
    switch (style) {
        case TextStyle::LargeTitle:
            return font(26, Weight::Regular, design);
        case TextStyle::Title:
            return font(22, Weight::Regular, design);
        case TextStyle::Title2:
            return font(17, Weight::Regular, design);
        case TextStyle::Title3:
            return font(15, Weight::Regular, design);
        case TextStyle::Headline:
            return font(13, Weight::Bold, design);
        case TextStyle::Subheadline:
            return font(11, Weight::Regular, design);
        case TextStyle::Body:
            return font(13, Weight::Regular, design);
        case TextStyle::Callout:
            return font(12, Weight::Regular, design);
        case TextStyle::Footnote:
            return font(10, Weight::Regular, design);
        case TextStyle::Caption:
            return font(10, Weight::Regular, design);
        case TextStyle::Caption2:
            return font(10, Weight::Regular, design);
    }
    return font(13);
}

QFont smallCaps(QFont base, double tracking) {
    base.setCapitalization(QFont::SmallCaps);
    base.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return base;
}

QFont monospacedDigits(QFont base) {
    return base;
}

}  // namespace kit
