#include "app/menubar/PaintedList.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace app::menubar {

namespace {

class RowsModel final : public QAbstractListModel {
public:
    explicit RowsModel(PaintedRows& rows, QObject* parent)
        : QAbstractListModel(parent), rows_(rows) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : rows_.rowCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return index.row();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    PaintedRows& rows_;
};

class RowsDelegate final : public QStyledItemDelegate {
public:
    RowsDelegate(PaintedList& list, PaintedRows& rows)
        : QStyledItemDelegate(&list), list_(list), rows_(rows) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        rows_.paintRow(*painter, index.row(), option.rect, list_.hoveredRow() == index.row());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = list_.viewport()->width();
        return {width, rows_.rowHeight(index.row(), width)};
    }

private:
    PaintedList& list_;
    PaintedRows& rows_;
};

}  // namespace

PaintedList::PaintedList(PaintedRows& rows, QWidget* parent)
    : QListView(parent), rows_(rows), model_(new RowsModel(rows, this)) {
    setModel(model_);
    setItemDelegate(new RowsDelegate(*this, rows));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    // Rows are measured in batches: the first screenful paints before the rest is measured.
    setLayoutMode(QListView::Batched);
    setBatchSize(24);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    verticalScrollBar()->setSingleStep(12);
}

PaintedList::~PaintedList() = default;

void PaintedList::reload() {
    hovered_ = -1;
    pressed_ = -1;
    static_cast<RowsModel*>(model_)->reload();
}

void PaintedList::repaintRows() {
    viewport()->update();
}

QRect PaintedList::rowRect(int row) const {
    if (row < 0 || row >= model_->rowCount()) return {};
    return visualRect(model_->index(row, 0));
}

void PaintedList::setHovered(int row) {
    if (row >= 0 && !rows_.isInteractive(row)) row = -1;
    if (row == hovered_) return;
    hovered_ = row;
    viewport()->update();
}

void PaintedList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(indexAt(event->position().toPoint()).row());
    QListView::mouseMoveEvent(event);
}

void PaintedList::leaveEvent(QEvent* event) {
    setHovered(-1);
    QListView::leaveEvent(event);
}

void PaintedList::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()).row() : -1;
    event->accept();
}

void PaintedList::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second click of a double click is one more single click (the first already acted).
    event->accept();
}

void PaintedList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = indexAt(pos).row();
    const int pressed = pressed_;
    pressed_ = -1;
    event->accept();
    if (event->button() != Qt::LeftButton || row < 0 || row != pressed) return;
    if (!rows_.isInteractive(row)) return;
    const QRect rect = rowRect(row);
    rows_.clickRow(row, pos - rect.topLeft(), rect.width());
}

void PaintedList::contextMenuEvent(QContextMenuEvent* event) {
    const int row = indexAt(event->pos()).row();
    event->accept();
    if (row < 0 || !rows_.isInteractive(row)) return;
    popUp(rows_.rowMenu(row), this, event->globalPos());
}

void PaintedList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Heights depend on the width (wrapped previews).
    scheduleDelayedItemsLayout();
}

}  // namespace app::menubar
