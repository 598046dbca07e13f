#pragma once
// HistoryTab: the popover's first tab: the search field, the history clips of the watcher's list
// (snippets left out) as ClipRows, or an empty state, and the footer with "Clear Unpinned" and
// "Quit". Its state (the search text, the open sheets) lives in MainView, so the tab can be
// rebuilt at any time; it redraws in place whenever the watcher publishes its list.
//
// Every edit of the field runs one reload with the new text, without delay. Row actions end in
// the owner's reload, which uses the field's text.
//
// Identity (a widget); main thread only. The watcher and the store must outlive it.

#include <functional>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "app/menubar/ClipRow.h"
#include "app/menubar/PaintedList.h"

class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace core {
class ClipStore;
}

namespace app {
class ClipboardWatcher;
}

namespace app::menubar {

class EmptyState;

class HistoryTab : public QWidget, private PaintedRows {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString&)> searchChanged;
        std::function<void(const core::ClipItem&)> paste;
        std::function<void(const core::ClipItem&)> saveSnippet;
        std::function<void(const core::ClipItem&)> organize;
        std::function<void()> reload;  // with the field's text
        std::function<void()> quit;
    };

    HistoryTab(ClipboardWatcher& watcher, core::ClipStore& store, const QString& searchText,
               Callbacks callbacks, QWidget* parent = nullptr);
    ~HistoryTab() override;

    // Re-reads the watcher's list and redraws.
    void refresh();

    const std::vector<ClipRow>& rows() const { return rows_; }
    QLineEdit* searchField() const { return search_; }
    PaintedList* list() const { return list_; }
    EmptyState* emptyState() const { return empty_; }
    bool showsEmptyState() const;
    QPushButton* clearUnpinnedButton() const { return clear_; }
    QPushButton* quitButton() const { return quit_; }
    ClipRow::Actions actionsFor(const core::ClipItem& item) const;
    Menu menuFor(int row) { return rowMenu(row); }
    // A click on row `row` at a point of it (row coordinates).
    void click(int row, QPoint pos) { clickRow(row, pos, list_->viewport()->width()); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect, bool hovered) const override;
    void clickRow(int row, QPoint pos, int width) override;
    Menu rowMenu(int row) override;
    QImage thumbnailFor(const core::ClipItem& item);

    ClipboardWatcher& watcher_;
    core::ClipStore& store_;
    Callbacks callbacks_;
    std::vector<ClipRow> rows_;
    // Heights by row at the last width asked for; cleared at each refresh.
    mutable std::unordered_map<int, std::pair<int, int>> heights_;
    std::unordered_map<std::string, QImage> thumbnails_;

    QLineEdit* search_;
    QStackedWidget* stack_;
    PaintedList* list_;
    EmptyState* empty_;
    QPushButton* clear_;
    QPushButton* quit_;
    QTimer ageTimer_;
};

}  // namespace app::menubar
