#pragma once
// CaretPickerView: the caret picker's content, 340 pt wide: a header with the insert symbol and
// the search field, a divider, and up to six rows (a kind dot or a thumbnail, the clip's one-line
// label, and its "Ctrl+N" hint), or one line saying there is nothing to show. It draws the model
// and forwards the search text and row clicks; the keys are the controller's.
//
// Identity (a widget); main thread only. The model must outlive it.

#include <functional>

#include <QString>
#include <QWidget>

#include "core/ClipItem.h"

class QLineEdit;

namespace app {

class CaretPickerModel;

class CaretPickerView : public QWidget {
public:
    static constexpr int kWidth = 340;
    static constexpr int kMinimumHeight = 48;

    explicit CaretPickerView(CaretPickerModel& model, QWidget* parent = nullptr);

    // The accent of the insert symbol and of the selected row.
    void setAccent(const QColor& accent);
    void setOnRowClicked(std::function<void(int)> onRowClicked) {
        onRowClicked_ = std::move(onRowClicked);
    }

    QLineEdit* searchField() const { return search_; }
    // Redraws after a change of the model (the field keeps its text while it matches).
    void modelChanged();

    // Height of the content for the model's present rows: what the panel is sized to.
    int fittingHeight() const;
    QSize sizeHint() const override;
    // The row under `point`, or -1.
    int rowAt(QPoint point) const;
    QRect rowRect(int index) const;

    // The one-line label of a row: the preview (for images their text, "Image" when empty),
    // line feeds as blanks.
    static QString rowLabel(const core::ClipItem& item);
    // "Nothing to insert yet", "No matches", or empty while rows show.
    QString emptyText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int headerHeight() const;

    CaretPickerModel& model_;
    QLineEdit* search_ = nullptr;
    QColor accent_;
    bool hasAccent_ = false;
    std::function<void(int)> onRowClicked_;
};

}  // namespace app
