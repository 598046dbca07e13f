#pragma once
// EmptyState: what a tab shows when it has nothing to list: a large secondary symbol over one to
// three centred lines of text, centred in all the room the tab gives it.
//
// Identity (a widget); main thread only.

#include <vector>

#include <QWidget>

#include "app/menubar/ThemedText.h"

namespace app::menubar {

class EmptyState : public QWidget {
public:
    struct Line {
        QString text;
        QFont font;
        kit::Color color;
    };
    EmptyState(const QString& symbol, std::vector<Line> lines, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    // The texts in order; for tests.
    QStringList texts() const;
    void setLineText(int index, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    std::vector<ThemedText*> lines_;
    QWidget* symbolBox_;
};

}  // namespace app::menubar
