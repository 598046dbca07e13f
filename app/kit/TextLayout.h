#pragma once
// Text laid out to a width and a line limit, with the last line cut at the tail with "…" when
// the text does not fit. Line breaks in the text are kept; with a line limit they end a line,
// and text left after the limit shows as the ellipsis, also when the last shown line is short.
// Cuts fall between grapheme clusters, so an emoji sequence or a combining mark is never split.
//
// `TextBlock` is a value: lay out once per paint (or cache it with the text and width), then
// draw. Main thread only (QTextLayout).

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace kit {

struct TextBlock {
    QStringList lines;  // the shown lines, the last one with "…" when elided
    QSizeF size;        // width of the widest line, height of all lines
    double lineHeight = 0;
    double ascent = 0;
    bool elided = false;
};

// maxLines 0 means no limit. A width of 0 or less lays out nothing.
TextBlock layoutText(const QString& text, const QFont& font, double width, int maxLines);

// The longest start of `line` that, followed by "…", fits `width`; `line` itself when it fits
// and `force` is false. Trailing white space before the ellipsis is dropped.
QString elideTail(const QString& line, const QFont& font, double width, bool force = false);

enum class TextAlign { Leading, Center, Trailing };
// Draws the block's lines from `topLeft`, each aligned within `width`.
void drawText(QPainter& painter, const TextBlock& block, QPointF topLeft, double width,
              TextAlign align = TextAlign::Leading);

}  // namespace kit
