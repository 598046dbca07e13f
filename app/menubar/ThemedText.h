#pragma once
// ThemedText: a line or a few lines of text in a text style and a colour token, resolved against
// the theme at each paint, so secondary and tertiary texts follow a change of appearance (a
// QLabel keeps the palette it was given). An optional symbol goes before the text.
//
// Identity (a widget); main thread only.

#include <QFont>
#include <QString>
#include <QWidget>

#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"

namespace app::menubar {

class ThemedText : public QWidget {
public:
    ThemedText(QString text, QFont font, kit::Color color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColor(kit::Color color);
    kit::Color color() const { return color_; }
    void setSymbol(const QString& symbol, double points);
    QString symbol() const { return symbol_; }
    // 0: no limit. Lines beyond it end in "…".
    void setMaxLines(int lines);
    void setAlignment(kit::TextAlign align);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textWidth(int width) const;

    QString text_;
    QFont font_;
    kit::Color color_;
    QString symbol_;
    double symbolPoints_ = 0;
    int maxLines_ = 0;
    kit::TextAlign align_ = kit::TextAlign::Leading;
};

}  // namespace app::menubar
