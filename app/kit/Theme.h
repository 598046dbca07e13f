#pragma once
// The look every view paints with: light and dark palettes, the accent colours, colour tokens
// that become colours only when painting, and the text styles.
//
// Sizes are in points, where one point is one device-independent pixel (fonts are sized in
// pixels, not in typographic points, so a 13 pt label is 13 logical pixels tall as on the
// desktop the layouts were drawn for).
//
// `Theme` is a value (copyable, comparable): the resolved appearance (dark or light) and the
// accent colour. `Theme::current()` builds it from the process-wide appearance state, which
// `applyAppearance()` sets; a view asks for `Theme::of(widget)` at each paint, so a change of the
// appearance or of the desktop's colour scheme shows at the next repaint. Main thread only.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

#include "platform/Appearance.h"

namespace kit {

// The appearance setting: follow the desktop, or force light or dark.
using Appearance = platform::Appearance;

// "light" and "dark" (exact, lower case) force an appearance; any other text follows the system.
Appearance appearanceFromString(const QString& value);
// The window appearance a panel takes from the setting: none (inherit) for System.
std::optional<Appearance> windowAppearance(Appearance setting);

enum class ColorToken : std::uint8_t {
    // label colours, adaptive
    Primary,
    Secondary,
    Tertiary,
    Quaternary,
    // surfaces, adaptive
    WindowBackground,
    ControlBackground,
    Separator,
    CardBody,
    // the user's accent (Theme::accent)
    Accent,
    // standard colours, slightly brighter in dark appearance
    Orange,
    Red,
    Blue,
    Green,
    Purple,
    Pink,
    Teal,
    Mint,
    Indigo,
    Yellow,
    Gray,
    // fixed
    Black,
    White,
    Clear,
};

// A colour as views describe it: a token with an opacity, or a fixed colour. Turned into a
// QColor only by Theme::resolve at paint time, so one description serves both appearances.
// Value type.
class Color {
public:
    constexpr Color(ColorToken token = ColorToken::Primary, double opacity = 1.0)  // NOLINT
        : token_(token), opacity_(opacity) {}
    static Color fixed(const QColor& color);

    // The same colour at `opacity` times its present opacity.
    Color opacity(double factor) const;

    std::optional<ColorToken> token() const;
    double alphaFactor() const { return opacity_; }
    QColor fixedValue() const { return QColor::fromRgba(fixed_); }

    bool operator==(const Color&) const = default;

private:
    ColorToken token_;
    double opacity_;
    bool isFixed_ = false;
    QRgb fixed_ = 0;
};

// Named colours as stored in data (pinboard colours, accent names).
struct NamedColor {
    QString name;
    Color color;
};

class Theme {
public:
    Theme() = default;
    Theme(bool dark, QColor accent) : dark_(dark), accent_(accent) {}

    // From the process-wide appearance and accent (see applyAppearance, setAccentName).
    static Theme current();
    // The theme a widget paints with: its panel's own appearance when it has one, else current().
    static Theme of(const QWidget* widget);

    bool isDark() const { return dark_; }
    QColor accent() const { return accent_; }
    QColor color(ColorToken token) const;
    QColor resolve(const Color& color) const;

    // The Fusion palette for standard widgets (line edits, scroll bars, menus) in this theme.
    QPalette palette() const;

    bool operator==(const Theme& other) const {
        return dark_ == other.dark_ && accent_ == other.accent_;
    }

private:
    bool dark_ = false;
    QColor accent_ = QColor(0, 122, 255);
};

// Resolves an appearance against the desktop: System follows the desktop's colour scheme
// (no preference counts as light).
bool resolvesDark(Appearance appearance);

// The process-wide appearance: sets the Fusion style and the palette of the application and of
// every existing top-level window. Windows made later read it when they are built.
void applyAppearance(Appearance appearance);
Appearance currentAppearance();

// The accent: the nine choices of the settings form, in order ("system" first). An unknown name,
// including one that differs only in letter case, gives the desktop's accent.
const std::vector<NamedColor>& accents();
void setAccentName(const QString& name);
QString accentName();
QColor accentColor(const QString& name, bool dark);
// The desktop's accent: the portal's accent colour when it publishes one, else standard blue.
QColor systemAccent(bool dark);

// The eight pinboard and tag colours in their fixed order, and their stored names.
const std::vector<NamedColor>& namedColors();

// --- text ---------------------------------------------------------------------------------------

enum class Weight { Regular, Medium, Semibold, Bold, Heavy };
enum class Design { Default, Monospaced };

enum class TextStyle {
    LargeTitle,
    Title,
    Title2,
    Title3,
    Headline,
    Subheadline,
    Body,
    Callout,
    Footnote,
    Caption,
    Caption2,
};

// The system font at `points` with a weight and a design.
QFont font(double points, Weight weight = Weight::Regular, Design design = Design::Default);
// The font of a text style (sizes and weights of the desktop layouts the views follow).
QFont font(TextStyle style, Design design = Design::Default);
// Small capitals with extra letter spacing of `tracking` points.
QFont smallCaps(QFont base, double tracking);
// Digits of equal width. The bundled sans face already has tabular digits, so this keeps the
// font and exists so that call sites say what they need.
QFont monospacedDigits(QFont base);

}  // namespace kit
