#include "app/kit/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace kit {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Grapheme boundaries of `s`, ascending, 0 and s.size() included.
std::vector<qsizetype> graphemeBoundaries(const QString& s) {
    std::vector<qsizetype> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    out.push_back(0);
    while (finder.toNextBoundary() != -1) out.push_back(finder.position());
    if (out.back() != s.size()) out.push_back(s.size());
    return out;
}

QString trimmedRight(QString s) {
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

}  // namespace

QString elideTail(const QString& line, const QFont& font, double width, bool force) {
    const QFontMetricsF fm(font);
    if (!force && fm.horizontalAdvance(line) <= width) return line;
    const auto bounds = graphemeBoundaries(line);
    // Binary search on the number of whole graphemes kept.
    size_t lo = 0, hi = bounds.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        const QString candidate = trimmedRight(line.left(bounds[mid])) + kEllipsis;
        if (fm.horizontalAdvance(candidate) <= width) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    const QString kept = trimmedRight(line.left(bounds[lo]));
    // Even "…" alone may not fit a tiny width; it is still shown, as the sign that text is cut.
    return kept + kEllipsis;
}

TextBlock layoutText(const QString& text, const QFont& font, double width, int maxLines) {
    TextBlock block;
    const QFontMetricsF fm(font);
    block.lineHeight = fm.lineSpacing();
    block.ascent = fm.ascent();
    if (width <= 0) return block;

    QString prepared = text;
    prepared.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    prepared.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = prepared.split(QLatin1Char('\n'));

    std::vector<double> widths;  // of the shown lines, from the layout
    // No visible character of the font is narrower than this (the narrowest Latin letters come
    // to about half the average width).
    const double minAdvance = std::max(1.0, 0.4 * fm.averageCharWidth());
    auto full = [&] { return maxLines > 0 && block.lines.size() >= maxLines; };
    for (qsizetype pi = 0; pi < paragraphs.size(); ++pi) {
        if (full()) {
            block.elided = true;
            break;
        }
        QString para = paragraphs[pi];
        if (para.isEmpty()) {
            block.lines << QString();
            widths.push_back(0);
            continue;
        }
        // Lay out no more than the lines left can show, at the narrowest advance, so a clip of
        // many kilobytes costs what its first lines cost.
        bool cutShort = false;
        if (maxLines > 0) {
            const auto linesLeft = static_cast<double>(maxLines - block.lines.size());
            const auto cap = static_cast<qsizetype>(linesLeft * (width / minAdvance + 2)) + 8;
            if (para.size() > cap) {
                para.truncate(cap);
                cutShort = true;
            }
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            const bool lastAllowed = maxLines > 0 && block.lines.size() == maxLines - 1;
            if (lastAllowed) {
                // The last line that may show is laid out twice as wide, so that it holds all of
                // a rest that could fit (and tells it by its natural width), and its glyph
                // positions give the cut without shaping the text again.
                line.setLineWidth(width * 2 + 16);
                const qsizetype start = line.textStart();
                const qsizetype end = start + line.textLength();
                const bool more = cutShort || end < para.size() || pi + 1 < paragraphs.size();
                const double x0 = line.cursorToX(static_cast<int>(start));
                auto widthTo = [&](qsizetype pos) {
                    return std::abs(line.cursorToX(static_cast<int>(pos)) - x0);
                };
                const QString rest = trimmedRight(para.mid(start, end - start));
                // Half a pixel of slack: the layout's hinted advances may sum a hair above the
                // width the caller measured for the same text.
                if (!more && widthTo(start + rest.size()) <= width + 0.5) {
                    block.lines << rest;
                    widths.push_back(std::min(width, widthTo(start + rest.size())));
                    break;
                }
                const double ellipsis = fm.horizontalAdvance(kEllipsis);
                // The last grapheme boundary whose text, with the ellipsis, fits: a binary search,
                // since each position lookup walks the line.
                std::vector<qsizetype> bounds;
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, para);
                finder.setPosition(start);
                bounds.push_back(start);
                while (finder.toNextBoundary() != -1 && finder.position() <= end) {
                    bounds.push_back(finder.position());
                }
                size_t lo = 0, hi = bounds.size() - 1;
                while (lo < hi) {
                    const size_t mid = (lo + hi + 1) / 2;
                    if (widthTo(bounds[mid]) + ellipsis <= width) {
                        lo = mid;
                    } else {
                        hi = mid - 1;
                    }
                }
                const qsizetype cut = bounds[lo];
                const QString kept = trimmedRight(para.mid(start, cut - start));
                block.lines << kept + kEllipsis;
                widths.push_back(widthTo(start + kept.size()) + ellipsis);
                block.elided = true;
                break;
            }
            line.setLineWidth(width);
            const qsizetype start = line.textStart();
            const qsizetype len = line.textLength();
            block.lines << trimmedRight(para.mid(start, len));
            widths.push_back(line.naturalTextWidth());
        }
        layout.endLayout();
    }
    double w = 0;
    for (double lw : widths) w = std::max(w, lw);
    block.size = QSizeF(w, block.lineHeight * static_cast<double>(block.lines.size()));
    return block;
}

void drawText(QPainter& painter, const TextBlock& block, QPointF topLeft, double width,
              TextAlign align) {
    const QFontMetricsF fm(painter.font());
    double y = topLeft.y() + block.ascent;
    for (const QString& line : block.lines) {
        double x = topLeft.x();
        if (align != TextAlign::Leading) {
            const double w = fm.horizontalAdvance(line);
            x += align == TextAlign::Center ? (width - w) / 2 : width - w;
        }
        painter.drawText(QPointF(x, y), line);
        y += block.lineHeight;
    }
}

}  // namespace kit
