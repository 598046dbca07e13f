#pragma once
// SnippetsTab: the popover's second tab: every snippet, in one section for those in no pinboard
// ("Snippets") and one section per pinboard that holds snippets (titled with its full path, in
// the order of the pinboards' own names), or an explanation when there are none; under it the
// import bar. A click pastes a snippet; its menu pastes, edits (the snippet sheet) or deletes.
// The list is read from the store afresh at every rebuild: after an import, and whenever the
// watcher publishes its list.
//
// The import's open panel closes the popover, so the tab may be gone when the import ends: the
// completion still shows its HUD line and reloads the history list.
//
// Identity (a widget); main thread only. The watcher, store and importer must outlive it.

#include <functional>
#include <vector>

#include <QWidget>

#include "app/menubar/PaintedList.h"
#include "core/ClipItem.h"

class QPushButton;
class QStackedWidget;

namespace core {
class ClipStore;
}

namespace app {
class ClipboardWatcher;
class SnippetImport;
}  // namespace app

namespace app::menubar {

class EmptyState;

class SnippetsTab : public QWidget, private PaintedRows {
    Q_OBJECT
public:
    struct Row {
        bool header = false;
        QString title;        // header rows: the section title
        core::ClipItem item;  // snippet rows
    };
    struct Callbacks {
        std::function<void(const core::ClipItem&)> paste;
        std::function<void(const core::ClipItem&)> edit;
        std::function<void()> reload;  // the history list, with the search field's text
    };

    SnippetsTab(ClipboardWatcher& watcher, core::ClipStore& store, SnippetImport& importer,
                Callbacks callbacks, QWidget* parent = nullptr);
    ~SnippetsTab() override;

    // Sections of `snippets` (in fetchSnippets order) over `folders` (by name): unfiled first.
    static std::vector<Row> sections(const std::vector<core::ClipItem>& snippets,
                                     const std::vector<core::ClipFolder>& folders);

    void rebuild();
    const std::vector<Row>& rows() const { return rows_; }
    Menu menuFor(int row) { return rowMenu(row); }
    void click(int row) { clickRow(row, {}, 0); }
    EmptyState* emptyState() const { return empty_; }
    bool showsEmptyState() const;
    QPushButton* importButton() const { return import_; }
    // The import's completion: the HUD line for `count`, then the rebuild and reload.
    static void importFinished(int count, SnippetsTab* tab, const std::function<void()>& reload);

private:
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect, bool hovered) const override;
    void clickRow(int row, QPoint pos, int width) override;
    Menu rowMenu(int row) override;
    bool isInteractive(int row) const override;
    void runImport();

    ClipboardWatcher& watcher_;
    core::ClipStore& store_;
    SnippetImport& importer_;
    Callbacks callbacks_;
    std::vector<Row> rows_;
    QStackedWidget* stack_;
    PaintedList* list_;
    EmptyState* empty_;
    QPushButton* import_;
};

}  // namespace app::menubar
