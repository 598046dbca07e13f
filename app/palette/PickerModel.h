#pragma once
// PickerModel: the whole state behind the palette: the search text, the scope and type filter,
// the cards on show, the scope chips and catalog, the focus and multi-selection, the overlay
// flags, the undo stack of deletions and the pinboard and tag explorer. The palette's views
// render its fields and call its operations; the key map calls the same operations. Nothing in
// it needs a window.
//
// Identity type, one per process (the palette controller owns it); main thread only. Every
// collaborator is borrowed and must outlive the model. Each published field has a change
// signal, emitted after every assignment (equal values included), so views redraw on it.
//
// Store changes reload the cards only while the palette is shown (setActive(true)): a burst
// of changes reloads once, 0.25 s after its last change, on the given scheduler.

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/palette/PickerFilter.h"
#include "base/NotificationCenter.h"
#include "core/ClipItem.h"
#include "core/ClipStore.h"
#include "platform/Scheduler.h"

namespace base {
class Clock;
class DefaultsStore;
class Executor;
}  // namespace base
namespace platform {
class Workspace;
}

namespace app {

class StackManager;

class PickerModel : public QObject {
    Q_OBJECT

public:
    // One explorer line. Value type.
    struct ExplorerRow {
        enum class Case { header, folder, tag, kind, app };
        Case which = Case::header;
        // The header title, the tag name or the application name.
        std::string title;
        // Folder rows: the pinboard, its path, depth 0 at the top level, the live clips in it
        // and every pinboard below it, whether some pinboard has it as parent, and whether it
        // is shown open.
        core::ClipFolder folder;
        std::string path;
        int depth = 0;
        int64_t count = 0;  // also of tag, kind and app rows
        bool hasChildren = false;
        bool expanded = false;
        core::ClipKind kind = core::ClipKind::text;

        static ExplorerRow header(std::string title);
        static ExplorerRow folderRow(core::ClipFolder folder, std::string path, int depth,
                                     int64_t count, bool hasChildren, bool expanded);
        static ExplorerRow tagRow(std::string name, int64_t count);
        static ExplorerRow kindRow(core::ClipKind kind, int64_t count);
        static ExplorerRow appRow(std::string name, int64_t count);

        bool operator==(const ExplorerRow&) const = default;
    };

    static constexpr const char* kRecentScopesKey = "recentFilterScopes";
    static constexpr int kRecentLimit = 50;
    static constexpr int kWideLimit = 10000;
    static constexpr int kCardLimit = 60;
    static constexpr int kEmojiLimit = 400;
    static constexpr double kReloadDelay = 0.25;

    // `mainExecutor` delivers the store's change notifications on the main thread.
    PickerModel(core::ClipStore& store, StackManager& stack, base::DefaultsStore& defaults,
                platform::Workspace& workspace, platform::Scheduler& scheduler, base::Clock& clock,
                base::Executor& mainExecutor, QObject* parent = nullptr);
    ~PickerModel() override;
    PickerModel(const PickerModel&) = delete;
    PickerModel& operator=(const PickerModel&) = delete;

    // ---- Published fields ------------------------------------------------------------------
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    const PickerFilter& filter() const { return filter_; }
    void setFilter(PickerFilter filter);
    std::optional<ContentType> typeFilter() const { return typeFilter_; }
    void setTypeFilter(std::optional<ContentType> type);
    const std::vector<PickerFilter>& catalog() const { return catalog_; }
    const std::optional<std::string>& topTag() const { return topTag_; }
    const std::vector<core::ClipItem>& items() const { return items_; }
    // Whether the last change of items() should be animated (history and search scopes; not
    // the stack or the emoji library). The views add the spring and honour Reduce Motion.
    bool itemsAnimated() const { return itemsAnimated_; }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);
    const std::set<int>& selection() const { return selection_; }
    void setSelection(std::set<int> selection);
    bool previewOpen() const { return previewOpen_; }
    void setPreviewOpen(bool open);
    bool cheatSheetOpen() const { return cheatSheetOpen_; }
    void setCheatSheetOpen(bool open);
    bool explorerOpen() const { return explorerOpen_; }
    void setExplorerOpen(bool open);
    const std::string& explorerSearch() const { return explorerSearch_; }
    void setExplorerSearch(std::string text);
    int explorerSelection() const { return explorerSelection_; }
    void setExplorerSelection(int index);
    const std::set<int64_t>& expandedFolderIds() const { return expandedFolderIds_; }

    // True while the palette is shown: store changes reload the cards only then.
    bool isActive() const { return isActive_; }
    void setActive(bool active);

    // ---- Derived ---------------------------------------------------------------------------
    // The top bar's chips, computed on every read.
    std::vector<PickerFilter> chips() const;
    // The focused card, when the index lies inside the cards.
    std::optional<core::ClipItem> selectedItem() const;
    // The focused card and the multi-selection, in card order.
    std::vector<core::ClipItem> selectedItems() const;
    // The explorer's rows; kept between reads and rebuilt after every store change, change of
    // the explorer's filter text and expand or collapse (the store is read again on a change
    // and when the explorer opens).
    const std::vector<ExplorerRow>& explorerRows();

    // ---- Loading ---------------------------------------------------------------------------
    // A fresh palette: catalog, top tag, every pinboard expanded, explorer closed, the
    // clipboard scope and an empty search. Keeps the type filter, overlay flags and undo stack.
    void reset();
    // After a store change: catalog and top tag again; the scope stays while the catalog still
    // has its key (a pinboard or tag scope that is gone falls back to the clipboard).
    void reloadItems();
    // The cards for the current scope, search text and type filter; focus and multi-selection
    // start again.
    void refresh();
    void cycleFilter(int step);
    void cycleType(int step);
    void toggleType(ContentType type);
    void showEmoji();
    void showMostRecent();
    void jumpToTopTag();

    // ---- Selection, delete, undo, open -----------------------------------------------------
    void select(int index);
    void moveSelection(int step, bool extending);
    void toggleSelection(int index);
    void extendSelection(int index);
    // Deletes the selected stored clips as one undo batch. Emoji cards name no stored clip:
    // with nothing else selected this does nothing.
    void deleteSelected();
    void undoDelete();
    // Opens the focused clip's link, file or image and asks to close the palette
    // (closeRequested()); "Nothing to open" otherwise, and the palette stays.
    void openSelected();
    // The card menu's actions on the clicked card: delete it alone (one-id batch), and open it
    // (found again among the cards by id, so a reload meanwhile cannot open another clip).
    void deleteItem(const core::ClipItem& item);
    void open(const core::ClipItem& item);

    // ---- Explorer --------------------------------------------------------------------------
    void explorerMove(int step);
    void explorerCollapse();
    void explorerExpand();
    void explorerActivate();

    // ---- Type-level operations -------------------------------------------------------------
    // Clipboard, Snippets, every pinboard by path, every tag by use.
    static std::vector<PickerFilter> buildCatalog(core::ClipStore& store);
    static std::vector<core::ClipItem> emojiItems(const std::string& query, base::Clock& clock);
    // Remembers a pinboard or tag scope as the newest recent one (at most six kept).
    static void recordRecent(const PickerFilter& filter, base::DefaultsStore& defaults);
    // Stable sort by whole path with the collator of the ICU locale `locale` ("en_US"; the
    // user's when empty), case ignored: a parent sorts before its children, equal paths keep
    // their order.
    static void sortByPath(std::vector<std::pair<core::ClipFolder, std::string>>& pinboards,
                           const std::string& locale = {});
    // The path of every pinboard of `folders` as ClipStore::path gives it, from one list.
    static std::vector<std::string> pathsOf(const std::vector<core::ClipFolder>& folders);

signals:
    void searchTextChanged();
    void filterChanged();
    void typeFilterChanged();
    void catalogChanged();
    void topTagChanged();
    void itemsChanged();
    void selectedIndexChanged();
    void selectionChanged();
    void previewOpenChanged();
    void cheatSheetOpenChanged();
    void explorerOpenChanged();
    void explorerSearchChanged();
    void explorerSelectionChanged();
    void expandedFolderIdsChanged();
    // The explorer's rows were rebuilt or may have changed; read explorerRows() again.
    void explorerRowsChanged();
    // openSelected() opened something: the palette closes.
    void closeRequested();

private:
    std::vector<core::ClipItem> applyType(std::vector<core::ClipItem> items) const;
    void setItems(std::vector<core::ClipItem> items, bool animated);
    void rebuildCatalog();
    static std::vector<PickerFilter> catalogOf(core::ClipStore& store,
                                               const std::vector<core::ClipStore::TagCount>& tags);
    // Rows again from the store's last answers (expand, collapse, a new filter text).
    void invalidateExplorerRows();
    // Rows and the store's answers again (a store change, the explorer opening).
    void invalidateExplorerSource();
    std::vector<ExplorerRow> buildExplorerRows();
    std::optional<ExplorerRow> selectedRowSignature();
    void storeDidChange();

    core::ClipStore& store_;
    StackManager& stack_;
    base::DefaultsStore& defaults_;
    platform::Workspace& workspace_;
    platform::Scheduler& scheduler_;
    base::Clock& clock_;

    std::string searchText_;
    PickerFilter filter_ = PickerFilter::clipboard();
    std::optional<ContentType> typeFilter_;
    std::vector<PickerFilter> catalog_{PickerFilter::clipboard()};
    std::optional<std::string> topTag_;
    std::vector<core::ClipItem> items_;
    bool itemsAnimated_ = false;
    int selectedIndex_ = 0;
    std::set<int> selection_;
    bool previewOpen_ = false;
    bool cheatSheetOpen_ = false;
    std::vector<std::vector<int64_t>> undoStack_;
    bool explorerOpen_ = false;
    std::string explorerSearch_;
    int explorerSelection_ = 0;
    std::set<int64_t> expandedFolderIds_;
    bool isActive_ = false;
    platform::ScheduledTask refreshDebounce_;

    std::optional<std::vector<ExplorerRow>> explorerRows_;
    struct ExplorerSource;
    std::unique_ptr<ExplorerSource> explorerSource_;
    base::NotificationCenter::Token storeObserver_ = 0;
};

}  // namespace app
