#include "app/kit/Symbols.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

#include <QCache>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

namespace kit::symbols {

namespace {

// Glyphs are drawn in black on a 24 x 24 grid; the image is tinted afterwards.
using Glyph = std::function<void(QPainter&)>;

constexpr double kStroke = 2.0;

QPen pen(double width = kStroke) {
    QPen p(Qt::black, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void stroke(QPainter& p, const QPainterPath& path, double width = kStroke) {
    p.setPen(pen(width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void fill(QPainter& p, const QPainterPath& path) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
}

// Draws `inner` cut out of whatever is below (for the ".fill" forms: the glyph shows as a hole).
void knockOut(QPainter& p, const Glyph& inner) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    inner(p);
    p.restore();
}

// Runs `g` scaled by `s` about the grid's centre.
void scaled(QPainter& p, double s, const Glyph& g) {
    p.save();
    p.translate(12, 12);
    p.scale(s, s);
    p.translate(-12, -12);
    g(p);
    p.restore();
}

QPainterPath rounded(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circlePath(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath line(double x1, double y1, double x2, double y2) {
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
    return path;
}

void text(QPainter& p, const QString& s, double size, QRectF box = QRectF(0, 0, 24, 24)) {
    QFont f = QGuiApplication::font();
    f.setPixelSize(static_cast<int>(size));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, s);
}

// --- base shapes ---

void checkmark(QPainter& p) {
    QPainterPath c;
    c.moveTo(5, 12.5);
    c.lineTo(10, 17.5);
    c.lineTo(19, 7);
    stroke(p, c, 2.6);
}

void xmark(QPainter& p) {
    QPainterPath c = line(6.5, 6.5, 17.5, 17.5);
    c.addPath(line(17.5, 6.5, 6.5, 17.5));
    stroke(p, c, 2.6);
}

QPainterPath folderPath() {
    QPainterPath f;
    f.moveTo(2.5, 6);
    f.lineTo(2.5, 19);
    f.quadTo(2.5, 20.5, 4, 20.5);
    f.lineTo(20, 20.5);
    f.quadTo(21.5, 20.5, 21.5, 19);
    f.lineTo(21.5, 8.5);
    f.quadTo(21.5, 7, 20, 7);
    f.lineTo(11.5, 7);
    f.lineTo(9.5, 4.5);
    f.lineTo(4, 4.5);
    f.quadTo(2.5, 4.5, 2.5, 6);
    f.closeSubpath();
    return f;
}

QPainterPath docFold() {
    QPainterPath f;
    f.moveTo(14, 2.5);
    f.lineTo(14, 8);
    f.lineTo(19.5, 8);
    return f;
}

QPainterPath docPath() {
    QPainterPath d;
    d.moveTo(5, 2.5);
    d.lineTo(14, 2.5);
    d.lineTo(19.5, 8);
    d.lineTo(19.5, 21.5);
    d.lineTo(5, 21.5);
    d.closeSubpath();
    return d;
}

void clipboard(QPainter& p, bool filled) {
    const QPainterPath board = rounded(4.5, 4, 15, 18, 2.5);
    const QPainterPath clip = rounded(8.5, 2, 7, 4, 1.5);
    if (filled) {
        fill(p, board);
        knockOut(p, [](QPainter& q) {
            QPainterPath lines = line(8, 11, 16, 11);
            lines.addPath(line(8, 15, 14, 15));
            stroke(q, lines, 1.8);
            fill(q, rounded(7.5, 1, 9, 6, 2));
        });
        fill(p, clip);
    } else {
        stroke(p, board, 1.8);
        fill(p, clip);
    }
}

void viewfinder(QPainter& p) {
    QPainterPath c;
    for (auto [x, y, dx, dy] :
         {std::array<double, 4>{3, 3, 1, 1}, {21, 3, -1, 1}, {3, 21, 1, -1}, {21, 21, -1, -1}}) {
        c.moveTo(x, y + dy * 5);
        c.lineTo(x, y);
        c.lineTo(x + dx * 5, y);
    }
    stroke(p, c);
}

void stack(QPainter& p) {
    // three layers seen from above, the top one solid
    for (int i = 2; i >= 1; --i) {
        QPainterPath layer;
        const double y = 12 + i * 3.2;
        layer.moveTo(3, y - 4);
        layer.lineTo(12, y + 0.5);
        layer.lineTo(21, y - 4);
        stroke(p, layer, 1.8);
    }
    QPainterPath top;
    top.moveTo(12, 3);
    top.lineTo(21, 8);
    top.lineTo(12, 13);
    top.lineTo(3, 8);
    top.closeSubpath();
    fill(p, top);
}

void slash(QPainter& p) {
    knockOut(p, [](QPainter& q) { stroke(q, line(3, 2, 22, 21), 4.5); });
    stroke(p, line(3, 3, 21, 21));
}

void enclosedFilled(QPainter& p, const Glyph& inner, double innerScale = 0.62) {
    fill(p, circlePath(12, 12, 10.5));
    knockOut(p, [&](QPainter& q) { scaled(q, innerScale, inner); });
}

void enclosedRing(QPainter& p, const Glyph& inner, double innerScale = 0.6) {
    stroke(p, circlePath(12, 12, 9.8), 1.8);
    scaled(p, innerScale, inner);
}

void pauseBars(QPainter& p) {
    fill(p, rounded(6.5, 5, 4, 14, 1));
    fill(p, rounded(13.5, 5, 4, 14, 1));
}

void padlock(QPainter& p, bool open) {
    fill(p, rounded(4.5, 10.5, 15, 11, 2.5));
    QPainterPath shackle;
    if (open) {
        shackle.moveTo(16, 10.5);
        shackle.lineTo(16, 6.5);
        shackle.arcTo(QRectF(16, 2, 7, 9), 180, -180);
    } else {
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7);
        shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
    }
    stroke(p, shackle, 2.2);
}

void starShape(QPainter& p) {
    QPainterPath s;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? 10.5 : 4.6;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF pt(12 + r * std::cos(a), 12.8 + r * std::sin(a));
        if (i == 0)
            s.moveTo(pt);
        else
            s.lineTo(pt);
    }
    s.closeSubpath();
    fill(p, s);
}

void trayWithArrow(QPainter& p, bool up) {
    QPainterPath tray;
    tray.moveTo(3, 13);
    tray.lineTo(3, 20.5);
    tray.lineTo(21, 20.5);
    tray.lineTo(21, 13);
    stroke(p, tray);
    QPainterPath arrow = line(12, 3, 12, 15);
    if (up) {
        arrow.addPath(line(7.5, 7.5, 12, 3));
        arrow.addPath(line(16.5, 7.5, 12, 3));
    } else {
        arrow.addPath(line(7.5, 10.5, 12, 15));
        arrow.addPath(line(16.5, 10.5, 12, 15));
    }
    stroke(p, arrow);
}

void badge(QPainter& p, const Glyph& inner) {
    // a small disc at the bottom right, separated from the base shape by a gap
    knockOut(p, [](QPainter& q) { fill(q, circlePath(18, 18, 7)); });
    fill(p, circlePath(18, 18, 5.5));
    knockOut(p, [&](QPainter& q) {
        q.save();
        q.translate(18, 18);
        q.scale(0.38, 0.38);
        q.translate(-12, -12);
        inner(q);
        q.restore();
    });
}

void minusBar(QPainter& p) {
    fill(p, rounded(4, 10, 16, 4, 1.5));
}
void plusBars(QPainter& p) {
    fill(p, rounded(4, 10, 16, 4, 1.5));
    fill(p, rounded(10, 4, 4, 16, 1.5));
}
void gear(QPainter& p) {
    QPainterPath g;
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        g.addPath(line(12 + 5 * std::cos(a), 12 + 5 * std::sin(a), 12 + 10 * std::cos(a),
                       12 + 10 * std::sin(a)));
    }
    stroke(p, g, 4);
    fill(p, circlePath(12, 12, 7.5));
    knockOut(p, [](QPainter& q) { fill(q, circlePath(12, 12, 3)); });
}

// Horizontal lines of the given lengths from y 5 to 19; x0 < 0 centres them.
void textLines(QPainter& p, std::initializer_list<double> widths, double x0 = 3) {
    QPainterPath lines;
    double y = 5;
    const double gap = 14.0 / static_cast<double>(std::max<size_t>(1, widths.size() - 1));
    for (double w : widths) {
        const double x = x0 < 0 ? 12 - w / 2 : x0;
        lines.addPath(line(x, y, x + w, y));
        y += gap;
    }
    stroke(p, lines);
}

const std::map<QString, Glyph>& glyphs() {
    static const std::map<QString, Glyph> table = {
        {"doc.on.clipboard.fill", [](QPainter& p) { clipboard(p, true); }},
        {"doc.on.clipboard", [](QPainter& p) { clipboard(p, false); }},
        {"checkmark", checkmark},
        {"checkmark.circle.fill", [](QPainter& p) { enclosedFilled(p, checkmark); }},
        {"checkmark.seal.fill",
         [](QPainter& p) {
             QPainterPath seal;
             for (int i = 0; i < 24; ++i) {
                 const double r = i % 2 == 0 ? 11 : 9.2;
                 const double a = i * std::numbers::pi / 12;
                 const QPointF pt(12 + r * std::cos(a), 12 + r * std::sin(a));
                 if (i == 0)
                     seal.moveTo(pt);
                 else
                     seal.lineTo(pt);
             }
             seal.closeSubpath();
             fill(p, seal);
             knockOut(p, [](QPainter& q) { scaled(q, 0.6, checkmark); });
         }},
        {"xmark.circle.fill", [](QPainter& p) { enclosedFilled(p, xmark); }},
        {"folder", [](QPainter& p) { stroke(p, folderPath(), 1.8); }},
        {"folder.fill", [](QPainter& p) { fill(p, folderPath()); }},
        {"folder.badge.minus",
         [](QPainter& p) {
             stroke(p, folderPath(), 1.8);
             badge(p, minusBar);
         }},
        {"folder.badge.gearshape",
         [](QPainter& p) {
             stroke(p, folderPath(), 1.8);
             badge(p, gear);
         }},
        {"questionmark.folder",
         [](QPainter& p) {
             fill(p, folderPath());
             knockOut(p,
                      [](QPainter& q) { text(q, QStringLiteral("?"), 12, QRectF(0, 6, 24, 15)); });
         }},
        {"questionmark", [](QPainter& p) { text(p, QStringLiteral("?"), 22); }},
        {"questionmark.circle",
         [](QPainter& p) {
             enclosedRing(p, [](QPainter& q) { text(q, QStringLiteral("?"), 24); });
         }},
        {"exclamationmark.triangle.fill",
         [](QPainter& p) {
             QPainterPath t;
             t.moveTo(12, 2.5);
             t.lineTo(22.5, 20.5);
             t.lineTo(1.5, 20.5);
             t.closeSubpath();
             p.setPen(pen(2));
             p.setBrush(Qt::black);
             p.drawPath(t);
             knockOut(p, [](QPainter& q) {
                 fill(q, rounded(10.8, 8, 2.4, 7, 1.2));
                 fill(q, circlePath(12, 17.5, 1.4));
             });
         }},
        {"text.viewfinder",
         [](QPainter& p) {
             viewfinder(p);
             scaled(p, 0.55, [](QPainter& q) { textLines(q, {18, 18, 12}); });
         }},
        {"camera.viewfinder",
         [](QPainter& p) {
             viewfinder(p);
             fill(p, rounded(7, 9, 10, 7.5, 1.5));
             knockOut(p, [](QPainter& q) { fill(q, circlePath(12, 12.8, 2.2)); });
             fill(p, rounded(9.5, 7.5, 5, 2.5, 1));
         }},
        {"square.stack.3d.up", stack},
        {"square.stack.3d.up.slash",
         [](QPainter& p) {
             stack(p);
             slash(p);
         }},
        {"square.stack.3d.forward.dottedline",
         [](QPainter& p) {
             fill(p, rounded(9, 4, 12, 16, 2));
             QPen dotted = pen(1.8);
             dotted.setDashPattern({0.1, 2.2});
             p.setPen(dotted);
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(3, 6, 10, 12), 2, 2);
         }},
        {"square.and.arrow.up", [](QPainter& p) { trayWithArrow(p, true); }},
        {"square.and.arrow.down", [](QPainter& p) { trayWithArrow(p, false); }},
        {"tray.and.arrow.down",
         [](QPainter& p) {
             QPainterPath tray;
             tray.moveTo(2.5, 14);
             tray.lineTo(7.5, 14);
             tray.lineTo(9, 17);
             tray.lineTo(15, 17);
             tray.lineTo(16.5, 14);
             tray.lineTo(21.5, 14);
             tray.lineTo(21.5, 21);
             tray.lineTo(2.5, 21);
             tray.closeSubpath();
             fill(p, tray);
             QPainterPath arrow = line(12, 2.5, 12, 12);
             arrow.addPath(line(8.5, 8.5, 12, 12));
             arrow.addPath(line(15.5, 8.5, 12, 12));
             stroke(p, arrow);
         }},
        {"pause.circle.fill", [](QPainter& p) { enclosedFilled(p, pauseBars, 0.6); }},
        {"record.circle",
         [](QPainter& p) {
             stroke(p, circlePath(12, 12, 9.8), 1.8);
             fill(p, circlePath(12, 12, 5.5));
         }},
        {"circle.fill", [](QPainter& p) { fill(p, circlePath(12, 12, 10)); }},
        {"circle.dashed",
         [](QPainter& p) {
             QPen dashed = pen(1.8);
             dashed.setCapStyle(Qt::FlatCap);
             dashed.setDashPattern({2.0, 1.6});
             p.setPen(dashed);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 9.8, 9.8);
         }},
        {"lock.fill", [](QPainter& p) { padlock(p, false); }},
        {"lock.open", [](QPainter& p) { padlock(p, true); }},
        {"arrow.uturn.backward",
         [](QPainter& p) {
             QPainterPath a;
             a.moveTo(5, 9);
             a.lineTo(15, 9);
             a.arcTo(QRectF(10, 9, 10, 10), 90, -180);
             a.lineTo(9, 19);
             stroke(p, a);
             QPainterPath head = line(9, 4.5, 4.5, 9);
             head.addPath(line(4.5, 9, 9, 13.5));
             stroke(p, head);
         }},
        {"pin",
         [](QPainter& p) {
             QPainterPath pin;
             pin.moveTo(8, 3);
             pin.lineTo(16, 3);
             pin.lineTo(15, 10);
             pin.lineTo(18, 14);
             pin.lineTo(6, 14);
             pin.lineTo(9, 10);
             pin.closeSubpath();
             stroke(p, pin, 1.8);
             stroke(p, line(12, 14, 12, 21.5), 1.8);
         }},
        {"pin.fill",
         [](QPainter& p) {
             QPainterPath pin;
             pin.moveTo(8, 3);
             pin.lineTo(16, 3);
             pin.lineTo(15, 10);
             pin.lineTo(18, 14);
             pin.lineTo(6, 14);
             pin.lineTo(9, 10);
             pin.closeSubpath();
             fill(p, pin);
             stroke(p, line(12, 14, 12, 21.5), 2);
         }},
        {"menubar.arrow.up.rectangle",
         [](QPainter& p) {
             stroke(p, rounded(2.5, 3.5, 19, 17, 2.5), 1.8);
             fill(p, rounded(2.5, 3.5, 19, 4, 1.5));
             QPainterPath a = line(12, 18, 12, 10.5);
             a.addPath(line(8.5, 14, 12, 10.5));
             a.addPath(line(15.5, 14, 12, 10.5));
             stroke(p, a);
         }},
        {"hand.raised",
         [](QPainter& p) {
             QPainterPath h;
             h.addRoundedRect(QRectF(6, 10, 12, 11.5), 4, 4);
             for (double x : {6.5, 9.8, 13.1})
                 h.addRoundedRect(QRectF(x, 3.5 + (x == 6.5 ? 2 : 0), 2.6, 9), 1.3, 1.3);
             h.addRoundedRect(QRectF(15.4, 5.5, 2.6, 8), 1.3, 1.3);
             stroke(p, h.simplified(), 1.6);
         }},
        {"eye.slash",
         [](QPainter& p) {
             QPainterPath eye;
             eye.moveTo(2, 12);
             eye.quadTo(12, 1.5, 22, 12);
             eye.quadTo(12, 22.5, 2, 12);
             stroke(p, eye, 1.8);
             fill(p, circlePath(12, 12, 3.5));
             slash(p);
         }},
        {"text.insert",
         [](QPainter& p) {
             textLines(p, {18, 10, 14});
             stroke(p, line(17, 11, 17, 21));
         }},
        {"text.badge.plus",
         [](QPainter& p) {
             textLines(p, {18, 12, 10});
             badge(p, plusBars);
         }},
        {"text.alignleft",
         [](QPainter& p) {
             textLines(p, {18, 12, 18, 9});
         }},
        {"star.fill", starShape},
        {"photo",
         [](QPainter& p) {
             stroke(p, rounded(2.5, 4.5, 19, 15, 2.5), 1.8);
             QPainterPath m;
             m.moveTo(5, 17);
             m.lineTo(10, 11);
             m.lineTo(13.5, 15);
             m.lineTo(15.5, 13);
             m.lineTo(19, 17);
             m.closeSubpath();
             fill(p, m);
             fill(p, circlePath(16, 8.5, 1.8));
         }},
        {"photo.fill",
         [](QPainter& p) {
             fill(p, rounded(2.5, 4.5, 19, 15, 2.5));
             knockOut(p, [](QPainter& q) {
                 QPainterPath m;
                 m.moveTo(5, 17);
                 m.lineTo(10, 11);
                 m.lineTo(13.5, 15);
                 m.lineTo(15.5, 13);
                 m.lineTo(19, 17);
                 m.closeSubpath();
                 fill(q, m);
                 fill(q, circlePath(16, 8.5, 1.8));
             });
         }},
        {"line.3.horizontal.decrease.circle",
         [](QPainter& p) {
             enclosedRing(
                 p,
                 [](QPainter& q) {
                     textLines(q, {18, 12, 6}, -1);
                 },
                 0.55);
         }},
        {"line.3.horizontal.decrease.circle.fill",
         [](QPainter& p) {
             enclosedFilled(
                 p,
                 [](QPainter& q) {
                     textLines(q, {18, 12, 6}, -1);
                 },
                 0.55);
         }},
        {"chevron.right",
         [](QPainter& p) {
             QPainterPath c;
             c.moveTo(9, 4);
             c.lineTo(17, 12);
             c.lineTo(9, 20);
             stroke(p, c, 2.6);
         }},
        {"magnifyingglass",
         [](QPainter& p) {
             stroke(p, circlePath(10, 10, 6.5), 2.2);
             stroke(p, line(14.8, 14.8, 20.5, 20.5), 2.8);
         }},
        {"link",
         [](QPainter& p) {
             p.save();
             p.translate(12, 12);
             p.rotate(-45);
             stroke(p, rounded(-10, -3.5, 11, 7, 3.5), 2);
             stroke(p, rounded(-1, -3.5, 11, 7, 3.5), 2);
             p.restore();
         }},
        {"timer",
         [](QPainter& p) {
             stroke(p, circlePath(12, 13, 8.5), 1.8);
             stroke(p, line(12, 13, 12, 8), 2);
             stroke(p, line(10, 2.5, 14, 2.5), 2);
         }},
        {"trash",
         [](QPainter& p) {
             QPainterPath bin;
             bin.moveTo(6, 7);
             bin.lineTo(7, 21);
             bin.lineTo(17, 21);
             bin.lineTo(18, 7);
             stroke(p, bin, 1.8);
             stroke(p, line(3.5, 6, 20.5, 6), 1.8);
             stroke(p, rounded(9.5, 2.5, 5, 3.5, 1), 1.6);
             QPainterPath ribs = line(10, 10, 10.3, 17.5);
             ribs.addPath(line(14, 10, 13.7, 17.5));
             stroke(p, ribs, 1.4);
         }},
        {"bookmark",
         [](QPainter& p) {
             QPainterPath b;
             b.moveTo(6, 2.5);
             b.lineTo(18, 2.5);
             b.lineTo(18, 21.5);
             b.lineTo(12, 16.5);
             b.lineTo(6, 21.5);
             b.closeSubpath();
             stroke(p, b, 1.8);
         }},
        {"icloud",
         [](QPainter& p) {
             QPainterPath c;
             c.addEllipse(QPointF(8, 14), 5, 5);
             c.addEllipse(QPointF(13, 10.5), 6, 6);
             c.addEllipse(QPointF(17.5, 14.5), 4.5, 4.5);
             c.addRect(QRectF(8, 14, 9.5, 5));
             c.setFillRule(Qt::WindingFill);
             fill(p, c.simplified());
         }},
        {"keyboard",
         [](QPainter& p) {
             stroke(p, rounded(1.5, 5.5, 21, 13, 2.5), 1.8);
             for (int row = 0; row < 2; ++row) {
                 for (int col = 0; col < 6; ++col)
                     fill(p, rounded(4 + col * 2.8, 8.5 + row * 3, 1.8, 1.8, 0.4));
             }
             fill(p, rounded(7, 14.5, 10, 1.8, 0.6));
         }},
        {"return",
         [](QPainter& p) {
             QPainterPath a;
             a.moveTo(19, 4);
             a.lineTo(19, 13);
             a.quadTo(19, 15, 17, 15);
             a.lineTo(5, 15);
             stroke(p, a, 2.2);
             QPainterPath head = line(9.5, 10.5, 5, 15);
             head.addPath(line(5, 15, 9.5, 19.5));
             stroke(p, head, 2.2);
         }},
        {"command", [](QPainter& p) { text(p, QStringLiteral("\u2318"), 22); }},
        {"doc",
         [](QPainter& p) {
             stroke(p, docPath(), 1.8);
             stroke(p, docFold(), 1.6);
         }},
        {"doc.fill",
         [](QPainter& p) {
             fill(p, docPath());
             knockOut(p, [](QPainter& q) { stroke(q, docFold(), 1.6); });
         }},
    };
    return table;
}

// Theme icons per name, tried in order. Names absent here are drawn by their glyph: the theme
// has no icon that shows the same thing (a check in a filled disc, a ringed record dot, ...).
const std::map<QString, QStringList>& themeTable() {
    static const std::map<QString, QStringList> table = {
        {"doc.on.clipboard.fill", {"edit-paste-symbolic", "edit-paste"}},
        {"doc.on.clipboard", {"edit-paste-symbolic", "edit-paste"}},
        {"checkmark", {"object-select-symbolic"}},
        {"folder", {"folder-symbolic", "folder"}},
        {"folder.fill", {"folder-symbolic", "folder"}},
        {"exclamationmark.triangle.fill", {"dialog-warning-symbolic", "dialog-warning"}},
        {"camera.viewfinder", {"applets-screenshooter-symbolic"}},
        {"square.and.arrow.up", {"document-send-symbolic", "send-to-symbolic"}},
        {"square.and.arrow.down", {"document-save-symbolic"}},
        {"tray.and.arrow.down", {"folder-download-symbolic"}},
        {"lock.fill", {"changes-prevent-symbolic", "system-lock-screen-symbolic"}},
        {"lock.open", {"changes-allow-symbolic"}},
        {"arrow.uturn.backward", {"edit-undo-symbolic", "edit-undo"}},
        {"pin", {"view-pin-symbolic"}},
        {"pin.fill", {"view-pin-symbolic"}},
        {"menubar.arrow.up.rectangle", {"focus-top-bar-symbolic"}},
        {"hand.raised", {"preferences-desktop-accessibility-symbolic"}},
        {"eye.slash", {"view-conceal-symbolic"}},
        {"text.alignleft", {"format-justify-left-symbolic"}},
        {"star.fill", {"starred-symbolic"}},
        {"photo", {"image-x-generic-symbolic"}},
        {"photo.fill", {"image-x-generic-symbolic"}},
        {"chevron.right", {"go-next-symbolic", "pan-end-symbolic"}},
        {"magnifyingglass", {"edit-find-symbolic", "system-search-symbolic"}},
        {"timer", {"alarm-symbolic"}},
        {"trash", {"user-trash-symbolic", "user-trash"}},
        {"bookmark", {"user-bookmarks-symbolic", "bookmark-new-symbolic"}},
        {"icloud", {"weather-overcast-symbolic"}},
        {"keyboard", {"input-keyboard-symbolic"}},
        {"doc", {"text-x-generic-symbolic"}},
        {"doc.fill", {"x-office-document-symbolic", "text-x-generic-symbolic"}},
    };
    return table;
}

QImage tinted(QImage mask, const QColor& tint) {
    QPainter p(&mask);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(mask.rect(), tint);
    return mask;
}

bool hasInk(const QImage& img) {
    if (img.isNull()) return false;
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAlpha(row[x]) > 0) return true;
        }
    }
    return false;
}

QImage themeMask(const QString& name, int px) {
    for (const QString& candidate : themeCandidates(name)) {
        if (!QIcon::hasThemeIcon(candidate)) continue;
        const QIcon icon = QIcon::fromTheme(candidate);
        QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            icon.paint(&p, QRect(0, 0, px, px));
        }
        if (hasInk(img)) return img;
    }
    return {};
}

QImage paintedMask(const QString& name, int px) {
    const auto& g = glyphs();
    const auto it = g.find(name);
    if (it == g.end()) return {};
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(px / 24.0, px / 24.0);
    it->second(p);
    return img;
}

QCache<QString, QImage>& imageCache() {
    static QCache<QString, QImage> cache(4 * 1024);  // kilobytes
    return cache;
}

}  // namespace

void ensureIconTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    // Without a desktop platform theme (offscreen, bare X sessions) Qt searches only its own
    // resources: add the freedesktop icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"))
                               .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    dataDirs.prepend(dataHome);
    for (const QString& d : dataDirs) {
        const QString icons = d + QStringLiteral("/icons");
        if (!paths.contains(icons) && QDir(icons).exists()) paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

const QStringList& names() {
    static const QStringList list = [] {
        QStringList out;
        for (const auto& [name, glyph] : glyphs()) out << name;
        return out;
    }();
    return list;
}

bool isKnown(const QString& name) {
    return glyphs().count(name) != 0;
}

QStringList themeCandidates(const QString& name) {
    const auto& t = themeTable();
    const auto it = t.find(name);
    return it == t.end() ? QStringList() : it->second;
}

QString resolvedThemeIcon(const QString& name) {
    ensureIconTheme();
    for (const QString& candidate : themeCandidates(name)) {
        if (QIcon::hasThemeIcon(candidate) && !themeMask(name, 16).isNull()) return candidate;
    }
    return {};
}

QImage image(const QString& name, double points, const QColor& tint, double devicePixelRatio,
             Source source) {
    if (!isKnown(name) || points <= 0) return {};
    ensureIconTheme();
    const int px = std::max(1, static_cast<int>(std::lround(points * devicePixelRatio)));
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(name)
                            .arg(px)
                            .arg(tint.rgba(), 0, 16)
                            .arg(static_cast<int>(source));
    if (QImage* hit = imageCache().object(key)) return *hit;

    QImage mask;
    if (source != Source::Painted) mask = themeMask(name, px);
    if (mask.isNull() && source != Source::Theme) mask = paintedMask(name, px);
    if (mask.isNull()) return {};
    QImage out = tinted(std::move(mask), tint);
    out.setDevicePixelRatio(devicePixelRatio);
    imageCache().insert(key, new QImage(out), std::max<qsizetype>(1, out.sizeInBytes() / 1024));
    return out;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = image(name, side, tint, dpr);
    if (img.isNull()) return;
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, img);
    painter.restore();
}

QIcon icon(const QString& name, const QColor& tint) {
    QIcon out;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        const QImage img = image(name, size, tint);
        if (!img.isNull()) out.addPixmap(QPixmap::fromImage(img));
    }
    return out;
}

void clearCache() {
    imageCache().clear();
}

double sizeForFont(double fontPoints) {
    return std::round(fontPoints * 1.2);
}

}  // namespace kit::symbols
