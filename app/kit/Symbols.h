#pragma once
// Symbols: the program's icons by name. One table maps every symbol name the views and messages
// use ("doc.on.clipboard.fill", "checkmark.circle.fill", ...) to an icon of the installed
// freedesktop icon theme (the desktop's theme first, then Adwaita), drawn as a single-colour
// image in the requested tint. Where the theme has no fitting icon, a small painted glyph of our
// own stands in, built from the name's parts (base shape, ".circle" enclosure, ".fill",
// ".slash"), so every listed name always yields an image. Unknown names yield a null image.
//
// Images are cached by name, size, tint and pixel ratio. Main thread only (QIcon).

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace kit::symbols {

enum class Source {
    Any,      // the theme's icon when it has one, else the painted glyph
    Theme,    // the theme's icon only (null when the theme lacks it)
    Painted,  // the painted glyph only
};

// Every symbol name of the table, in a stable order.
const QStringList& names();
bool isKnown(const QString& name);

// The theme icon names tried for `name`, in order (empty when only the glyph serves it).
QStringList themeCandidates(const QString& name);
// The theme icon that serves `name` on this system, or an empty string when the glyph does.
QString resolvedThemeIcon(const QString& name);

// The symbol as a square image of `points` logical pixels, tinted `tint`.
QImage image(const QString& name, double points, const QColor& tint, double devicePixelRatio = 1.0,
             Source source = Source::Any);
// Paints the symbol centred in `rect` (as large as fits in it).
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint);
// An icon for menus and the tray, in one tint, at the usual sizes.
QIcon icon(const QString& name, const QColor& tint);

// The image size that matches a text of `fontPoints` (symbols are drawn a little larger than
// the text's cap height so that they sit with it on a line).
double sizeForFont(double fontPoints);

// Empties the image cache (benchmarks; a changed icon theme).
void clearCache();

// Points the icon lookup at the installed theme (Adwaita when the desktop sets none). Called by
// the first lookup; idempotent.
void ensureIconTheme();

}  // namespace kit::symbols
