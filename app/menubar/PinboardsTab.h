#pragma once
// PinboardsTab: the popover's third tab: the whole pinboard tree as one indented list, each
// pinboard with its colour and the number of clips filed directly in it, and "New Pinboard…".
// A row's menu creates a subfolder, renames, moves (through the folder sheet), colours or
// deletes. The tree is read from the store afresh at every rebuild: after each change made
// here, and whenever the watcher publishes its list.
//
// Identity (a widget); main thread only. The watcher and the store must outlive it.

#include <functional>
#include <vector>

#include <QWidget>

#include "app/kit/Theme.h"
#include "app/menubar/FolderSheetMode.h"
#include "app/menubar/PaintedList.h"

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

class PinboardsTab : public QWidget, private PaintedRows {
    Q_OBJECT
public:
    struct Row {
        core::ClipFolder folder;
        int depth = 0;
        std::string path;
        int64_t count = 0;
        kit::Color color;
        bool operator==(const Row&) const = default;
    };
    struct Callbacks {
        // Shows the folder sheet for a mode; the tab is told when it is done.
        std::function<void(const FolderSheetMode&, std::function<void()> done)> presentSheet;
        std::function<void()> reload;  // the history list, with the search field's text
    };

    PinboardsTab(ClipboardWatcher& watcher, core::ClipStore& store, Callbacks callbacks,
                 QWidget* parent = nullptr);
    ~PinboardsTab() override;

    // Pre-order: every pinboard right after its parent, siblings in the list's (name) order;
    // a pinboard whose parent is not in the list is not reached.
    static std::vector<std::pair<core::ClipFolder, int>> flattened(
        const std::vector<core::ClipFolder>& folders);

    void rebuild();
    const std::vector<Row>& rows() const { return rows_; }
    Menu menuFor(int row) { return rowMenu(row); }
    EmptyState* emptyState() const { return empty_; }
    bool showsEmptyState() const;
    QPushButton* newPinboardButton() const { return newButton_; }
    // The icon of a row: "folder.fill" at the top level, "folder" below.
    static QString symbolFor(int depth);
    static constexpr int kIndent = 16;

private:
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect, bool hovered) const override;
    void clickRow(int, QPoint, int) override {}
    Menu rowMenu(int row) override;
    void present(const FolderSheetMode& mode);
    void changed();

    ClipboardWatcher& watcher_;
    core::ClipStore& store_;
    Callbacks callbacks_;
    std::vector<Row> rows_;
    QStackedWidget* stack_;
    PaintedList* list_;
    EmptyState* empty_;
    QPushButton* newButton_;
};

}  // namespace app::menubar
