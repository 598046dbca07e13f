#pragma once
// PaintedList: a list view whose rows are drawn, not built from widgets. The owner describes the
// rows through PaintedRows (how many, how tall at a width, how to paint one, what a click or a
// context menu does); reload() re-reads them. Rebuilding the list therefore never deletes a
// widget, which lets a row's own click or menu action reload the list safely, and 200 rows
// cost well under a millisecond to set up.
//
// Identity; main thread only. The rows object must outlive the list.

#include <QListView>

#include "app/menubar/RowMenu.h"

class QAbstractListModel;

namespace app::menubar {

class PaintedRows {
public:
    virtual ~PaintedRows() = default;
    virtual int rowCount() const = 0;
    virtual int rowHeight(int row, int width) const = 0;
    // `rect` is the row's rectangle in the painter's coordinates.
    virtual void paintRow(QPainter& painter, int row, const QRect& rect, bool hovered) const = 0;
    // A single click at `pos`, relative to the row's top-left corner, in a row `width` wide.
    virtual void clickRow(int row, QPoint pos, int width) = 0;
    virtual Menu rowMenu(int row) = 0;
    // Whether a row reacts to the pointer (section headers do not).
    virtual bool isInteractive(int row) const { return row >= 0; }
};

class PaintedList : public QListView {
    Q_OBJECT
public:
    explicit PaintedList(PaintedRows& rows, QWidget* parent = nullptr);
    ~PaintedList() override;

    // The rows changed: count, heights and content are read again.
    void reload();
    // Repaints the visible rows without re-reading their count or heights.
    void repaintRows();

    PaintedRows& rows() const { return rows_; }
    // The row rectangle in viewport coordinates, invalid when the row does not exist.
    QRect rowRect(int row) const;
    int hoveredRow() const { return hovered_; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(int row);

    PaintedRows& rows_;
    QAbstractListModel* model_;
    int hovered_ = -1;
    int pressed_ = -1;
};

}  // namespace app::menubar
