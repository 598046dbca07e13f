#include "app/palette/PickerModel.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "app/feedback/HUD.h"
#include "app/paste/StackManager.h"
#include "app/settings/TourEvents.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/Executor.h"
#include "base/Text.h"
#include "core/EmojiCatalog.h"
#include "platform/Workspace.h"

namespace app {

namespace {

using Row = PickerModel::ExplorerRow;

constexpr const char* kTrash = "trash";
constexpr const char* kUndoSymbol = "arrow.uturn.backward";
constexpr const char* kNothingToOpenSymbol = "questionmark.circle";

core::ClipStore::ContentClass contentClass(ContentType type) {
    using C = core::ClipStore::ContentClass;
    switch (type) {
        case ContentType::text:
            return C::text;
        case ContentType::link:
            return C::link;
        case ContentType::image:
            return C::image;
        case ContentType::gif:
            return C::gif;
        case ContentType::screenshot:
            return C::screenshot;
        case ContentType::file:
            return C::file;
    }
    return C::text;
}

std::string countedClips(size_t count) {
    return count == 1 ? std::string("clip") : std::to_string(count) + " clips";
}

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Lines of a file clip's text, split at "\n".
std::optional<std::string> firstNonEmptyLine(const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return std::nullopt;
}

// A web address the palette opens: the whole trimmed text parses as a URL and its scheme is
// written exactly "http" or "https" (an upper-case scheme is not a link here).
bool isWebAddress(const std::string& trimmed) {
    if (!startsWith(trimmed, "http:") && !startsWith(trimmed, "https:")) return false;
    return QUrl(QString::fromStdString(trimmed), QUrl::StrictMode).isValid();
}

// The ids of `id` and every pinboard below it in `folders`, as the store's descendant walk
// gives them.
std::set<int64_t> descendants(const std::vector<core::ClipFolder>& folders, int64_t id) {
    std::set<int64_t> result{id};
    std::vector<int64_t> pending{id};
    while (!pending.empty()) {
        const int64_t current = pending.back();
        pending.pop_back();
        for (const auto& folder : folders) {
            if (folder.parentId == current && result.insert(folder.id).second)
                pending.push_back(folder.id);
        }
    }
    return result;
}

}  // namespace

// ---- Rows ---------------------------------------------------------------------------------

Row Row::header(std::string title) {
    Row row;
    row.which = Case::header;
    row.title = std::move(title);
    return row;
}

Row Row::folderRow(core::ClipFolder folder, std::string path, int depth, int64_t count,
                   bool hasChildren, bool expanded) {
    Row row;
    row.which = Case::folder;
    row.folder = std::move(folder);
    row.path = std::move(path);
    row.depth = depth;
    row.count = count;
    row.hasChildren = hasChildren;
    row.expanded = expanded;
    return row;
}

Row Row::tagRow(std::string name, int64_t count) {
    Row row;
    row.which = Case::tag;
    row.title = std::move(name);
    row.count = count;
    return row;
}

Row Row::kindRow(core::ClipKind kind, int64_t count) {
    Row row;
    row.which = Case::kind;
    row.kind = kind;
    row.count = count;
    return row;
}

Row Row::appRow(std::string name, int64_t count) {
    Row row;
    row.which = Case::app;
    row.title = std::move(name);
    row.count = count;
    return row;
}

// What the explorer's rows are made of, as the store last answered.
struct PickerModel::ExplorerSource {
    std::vector<core::ClipFolder> folders;
    std::vector<std::string> paths;
    std::map<int64_t, int64_t> clipCounts;
    std::vector<core::ClipStore::TagCount> tags;
    std::vector<core::ClipStore::KindCount> kinds;
    std::vector<core::ClipStore::SourceAppCount> apps;
};

// ---- Life ---------------------------------------------------------------------------------

PickerModel::PickerModel(core::ClipStore& store, StackManager& stack, base::DefaultsStore& defaults,
                         platform::Workspace& workspace, platform::Scheduler& scheduler,
                         base::Clock& clock, base::Executor& mainExecutor, QObject* parent)
    : QObject(parent),
      store_(store),
      stack_(stack),
      defaults_(defaults),
      workspace_(workspace),
      scheduler_(scheduler),
      clock_(clock) {
    storeObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        core::ClipStore::didChangeNotification, &store_, &mainExecutor,
        [this](const base::Notification&) { storeDidChange(); });
}

PickerModel::~PickerModel() {
    base::NotificationCenter::defaultCenter().removeObserver(storeObserver_);
}

void PickerModel::storeDidChange() {
    invalidateExplorerSource();
    if (!isActive_) return;
    refreshDebounce_ =
        platform::ScheduledTask(scheduler_, scheduler_.postAfter(kReloadDelay, [this] {
            refreshDebounce_.release();
            reloadItems();
        }));
}

void PickerModel::setActive(bool active) {
    isActive_ = active;
    // A closed palette does no work: a reload still pending dies with it.
    if (!active) refreshDebounce_.cancel();
}

// ---- Published fields ---------------------------------------------------------------------

void PickerModel::setSearchText(std::string text) {
    searchText_ = std::move(text);
    emit searchTextChanged();
    refresh();
    if (!searchText_.empty())
        base::NotificationCenter::defaultCenter().post(TourEvents::paletteDidSearch, this);
}

void PickerModel::setFilter(PickerFilter filter) {
    filter_ = std::move(filter);
    emit filterChanged();
    refresh();
}

void PickerModel::setTypeFilter(std::optional<ContentType> type) {
    typeFilter_ = type;
    emit typeFilterChanged();
    refresh();
}

void PickerModel::setSelectedIndex(int index) {
    selectedIndex_ = index;
    emit selectedIndexChanged();
}

void PickerModel::setSelection(std::set<int> selection) {
    selection_ = std::move(selection);
    emit selectionChanged();
}

void PickerModel::setPreviewOpen(bool open) {
    previewOpen_ = open;
    emit previewOpenChanged();
}

void PickerModel::setCheatSheetOpen(bool open) {
    cheatSheetOpen_ = open;
    emit cheatSheetOpenChanged();
}

void PickerModel::setExplorerOpen(bool open) {
    explorerOpen_ = open;
    emit explorerOpenChanged();
    if (!open) return;
    // An explorer that opens reads the store afresh.
    invalidateExplorerSource();
    setExplorerSearch(std::string());
    setExplorerSelection(0);
    base::NotificationCenter::defaultCenter().post(TourEvents::explorerDidOpen, this);
}

void PickerModel::setExplorerSearch(std::string text) {
    explorerSearch_ = std::move(text);
    emit explorerSearchChanged();
    invalidateExplorerRows();
    setExplorerSelection(0);
}

void PickerModel::setExplorerSelection(int index) {
    explorerSelection_ = index;
    emit explorerSelectionChanged();
}

// ---- Derived ------------------------------------------------------------------------------

std::vector<PickerFilter> PickerModel::chips() const {
    std::vector<PickerFilter> list{PickerFilter::clipboard(), PickerFilter::snippets(),
                                   PickerFilter::emoji()};
    auto has = [&list](const PickerFilter& f) {
        return std::find(list.begin(), list.end(), f) != list.end();
    };
    if (!stack_.itemIds().empty()) list.push_back(PickerFilter::stack());
    if (topTag_) {
        const auto top = PickerFilter::tag(*topTag_);
        if (!has(top)) list.push_back(top);
    }
    std::unordered_map<std::string, const PickerFilter*> byKey;
    for (const auto& entry : catalog_) byKey.emplace(entry.key(), &entry);
    const auto recent = defaults_.stringList(kRecentScopesKey).value_or(std::vector<std::string>{});
    for (size_t i = 0; i < recent.size() && i < 4; ++i) {
        auto it = byKey.find(recent[i]);
        if (it != byKey.end() && !has(*it->second)) list.push_back(*it->second);
    }
    if (!has(filter_)) list.push_back(filter_);
    return list;
}

std::optional<core::ClipItem> PickerModel::selectedItem() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(items_.size()))
        return std::nullopt;
    return items_[static_cast<size_t>(selectedIndex_)];
}

std::vector<core::ClipItem> PickerModel::selectedItems() const {
    std::set<int> indices = selection_;
    indices.insert(selectedIndex_);
    std::vector<core::ClipItem> result;
    for (int index : indices) {
        if (index >= 0 && index < static_cast<int>(items_.size()))
            result.push_back(items_[static_cast<size_t>(index)]);
    }
    return result;
}

// ---- Loading ------------------------------------------------------------------------------

std::vector<core::ClipItem> PickerModel::applyType(std::vector<core::ClipItem> items) const {
    if (!typeFilter_) return items;
    const auto type = contentClass(*typeFilter_);
    std::erase_if(items, [type](const core::ClipItem& item) {
        return !core::ClipStore::isOfClass(item, type);
    });
    return items;
}

void PickerModel::setItems(std::vector<core::ClipItem> items, bool animated) {
    items_ = std::move(items);
    itemsAnimated_ = animated;
    emit itemsChanged();
}

void PickerModel::rebuildCatalog() {
    // One read of the tag counts serves the catalog and the top tag.
    const auto tags = store_.tagCounts();
    catalog_ = catalogOf(store_, tags);
    emit catalogChanged();
    topTag_ = tags.empty() ? std::nullopt : std::optional<std::string>(tags.front().tag);
    emit topTagChanged();
}

void PickerModel::reset() {
    rebuildCatalog();
    std::set<int64_t> expanded;
    for (const auto& folder : store_.folders()) expanded.insert(folder.id);
    expandedFolderIds_ = std::move(expanded);
    emit expandedFolderIdsChanged();
    invalidateExplorerSource();
    setExplorerOpen(false);
    setFilter(PickerFilter::clipboard());
    setSearchText(std::string());
}

void PickerModel::reloadItems() {
    const PickerFilter remembered = filter_;
    const std::string key = remembered.key();
    rebuildCatalog();
    invalidateExplorerSource();
    for (const auto& entry : catalog_) {
        if (entry.key() == key) {
            setFilter(entry);
            return;
        }
    }
    const auto which = remembered.which();
    if (which == PickerFilter::Case::folder || which == PickerFilter::Case::tag) {
        setFilter(PickerFilter::clipboard());
    } else {
        setFilter(remembered);
    }
}

void PickerModel::refresh() {
    using Case = PickerFilter::Case;
    switch (filter_.which()) {
        case Case::emoji:
            setItems(emojiItems(searchText_, clock_), false);
            break;
        case Case::stack: {
            auto found = store_.clips(stack_.itemIds());
            std::erase_if(found, [](const core::ClipItem& item) { return item.deleted; });
            setItems(applyType(std::move(found)), false);
            break;
        }
        case Case::clipboard: {
            std::vector<core::ClipItem> found;
            if (!searchText_.empty()) {
                found = applyType(store_.search(searchText_, kRecentLimit));
            } else if (!typeFilter_) {
                found = store_.fetchHistory(kRecentLimit);
            } else {
                core::ClipStore::ClipScope scope;
                scope.type = contentClass(*typeFilter_);
                found = store_.fetchHistoryScoped(scope, kWideLimit, kCardLimit);
            }
            if (found.size() > static_cast<size_t>(kCardLimit)) found.resize(kCardLimit);
            setItems(std::move(found), true);
            break;
        }
        default: {
            // A narrower scope filters a wide search (limit 10,000); the store narrows it in
            // one pass and stops at the cards shown.
            core::ClipStore::ClipScope scope;
            if (typeFilter_) scope.type = contentClass(*typeFilter_);
            switch (filter_.which()) {
                case Case::folder:
                    scope.folderIds = store_.descendantIds(filter_.folderValue().id);
                    break;
                case Case::tag:
                    scope.tag = filter_.name();
                    break;
                case Case::kind:
                    scope.kind = filter_.kindValue();
                    break;
                case Case::app:
                    scope.sourceApp = filter_.name();
                    break;
                default:
                    scope.snippetsOnly = true;
                    break;
            }
            setItems(store_.searchScoped(searchText_, scope, kWideLimit, kCardLimit), true);
            break;
        }
    }
    setSelectedIndex(0);
    setSelection({});
}

void PickerModel::cycleFilter(int step) {
    const auto list = chips();
    const auto it = std::find(list.begin(), list.end(), filter_);
    if (it == list.end()) {
        setFilter(list.front());
        return;
    }
    const int count = static_cast<int>(list.size());
    const int index = static_cast<int>(it - list.begin());
    setFilter(list[static_cast<size_t>((((index + step) % count) + count) % count)]);
}

void PickerModel::cycleType(int step) {
    // The ring: none, then every type in order.
    const int position = typeFilter_
                             ? static_cast<int>(std::find(kAllContentTypes.begin(),
                                                          kAllContentTypes.end(), *typeFilter_) -
                                                kAllContentTypes.begin()) +
                                   1
                             : 0;
    const int next = (((position + step) % 7) + 7) % 7;
    setTypeFilter(next == 0 ? std::nullopt
                            : std::optional<ContentType>(kAllContentTypes[next - 1]));
}

void PickerModel::toggleType(ContentType type) {
    setTypeFilter(typeFilter_ == type ? std::nullopt : std::optional<ContentType>(type));
}

void PickerModel::showEmoji() {
    setTypeFilter(std::nullopt);
    setSearchText(std::string());
    setFilter(PickerFilter::emoji());
}

void PickerModel::showMostRecent() {
    setSearchText(std::string());
    setTypeFilter(std::nullopt);
    setFilter(PickerFilter::clipboard());
}

void PickerModel::jumpToTopTag() {
    if (!topTag_) return;
    const auto top = PickerFilter::tag(*topTag_);
    recordRecent(top, defaults_);
    setFilter(top);
}

// ---- Selection, delete, undo, open --------------------------------------------------------

void PickerModel::select(int index) {
    if (index >= 0 && index < static_cast<int>(items_.size())) setSelectedIndex(index);
}

void PickerModel::moveSelection(int step, bool extending) {
    if (items_.empty()) return;
    const int last = static_cast<int>(items_.size()) - 1;
    const int next = std::clamp(selectedIndex_ + step, 0, last);
    if (extending) {
        auto extended = selection_;
        extended.insert(selectedIndex_);
        extended.insert(next);
        setSelection(std::move(extended));
    } else {
        setSelection({});
    }
    setSelectedIndex(next);
}

void PickerModel::toggleSelection(int index) {
    auto toggled = selection_;
    if (!toggled.erase(index)) toggled.insert(index);
    setSelection(std::move(toggled));
    setSelectedIndex(index);
}

void PickerModel::extendSelection(int index) {
    auto extended = selection_;
    for (int i = std::min(selectedIndex_, index); i <= std::max(selectedIndex_, index); ++i)
        extended.insert(i);
    setSelection(std::move(extended));
    setSelectedIndex(index);
}

void PickerModel::deleteSelected() {
    std::vector<int64_t> ids;
    // Emoji cards (ids below 1) are not stored: there is nothing to delete or bring back.
    for (const auto& item : selectedItems())
        if (item.id >= 1) ids.push_back(item.id);
    if (ids.empty()) return;
    for (int64_t id : ids) store_.deleteClip(id);
    undoStack_.push_back(ids);
    reloadItems();
    HUD::show("Deleted " + countedClips(ids.size()) + " — Ctrl+Z to undo", kTrash);
}

void PickerModel::deleteItem(const core::ClipItem& item) {
    if (item.id < 1) return;
    undoStack_.push_back({item.id});
    store_.deleteClip(item.id);
    reloadItems();
    HUD::show("Deleted — Ctrl+Z to undo", kTrash);
}

void PickerModel::undoDelete() {
    if (undoStack_.empty()) {
        HUD::show("Nothing to undo", kUndoSymbol);
        return;
    }
    const std::vector<int64_t> batch = std::move(undoStack_.back());
    undoStack_.pop_back();
    for (int64_t id : batch) store_.restore(id);
    // Only clips that are live again count: a secret that expired meanwhile is gone for good.
    size_t restored = 0;
    for (const auto& item : store_.clips(batch))
        if (!item.deleted) ++restored;
    reloadItems();
    if (restored == 0) {
        HUD::show("Nothing to undo", kUndoSymbol);
        return;
    }
    HUD::show("Restored " + countedClips(restored), kUndoSymbol);
}

void PickerModel::openSelected() {
    const auto item = selectedItem();
    if (!item) return;
    const std::string trimmed = base::text::trimWhitespace(item->text);
    bool opened = false;
    if (isWebAddress(trimmed)) {
        workspace_.openUrl(trimmed);
        opened = true;
    } else if (item->kind == core::ClipKind::file && firstNonEmptyLine(item->text)) {
        workspace_.openFile(*firstNonEmptyLine(item->text));
        opened = true;
    } else if (item->imagePath) {
        workspace_.openFile(*item->imagePath);
        opened = true;
    }
    if (!opened) {
        HUD::show("Nothing to open", kNothingToOpenSymbol);
        return;
    }
    emit closeRequested();
}

void PickerModel::open(const core::ClipItem& item) {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].id == item.id) {
            setSelectedIndex(static_cast<int>(i));
            openSelected();
            return;
        }
    }
    HUD::show("Nothing to open", kNothingToOpenSymbol);
}

// ---- Explorer -----------------------------------------------------------------------------

void PickerModel::invalidateExplorerRows() {
    explorerRows_.reset();
    emit explorerRowsChanged();
}

void PickerModel::invalidateExplorerSource() {
    explorerSource_.reset();
    invalidateExplorerRows();
}

const std::vector<Row>& PickerModel::explorerRows() {
    if (!explorerRows_) explorerRows_ = buildExplorerRows();
    return *explorerRows_;
}

std::vector<Row> PickerModel::buildExplorerRows() {
    std::vector<Row> rows;
    const std::string q = base::text::toLower(base::text::trimSpacesAndTabs(explorerSearch_));
    if (!explorerSource_) {
        auto source = std::make_unique<ExplorerSource>();
        source->folders = store_.folders();
        source->paths = pathsOf(source->folders);
        source->clipCounts = store_.folderClipCounts();
        source->tags = store_.tagCounts();
        auto counts = store_.explorerCounts(12);
        source->kinds = std::move(counts.kinds);
        source->apps = std::move(counts.apps);
        explorerSource_ = std::move(source);
    }
    const auto& folders = explorerSource_->folders;
    const auto& paths = explorerSource_->paths;
    const auto& clipCounts = explorerSource_->clipCounts;
    auto subtreeCount = [&](int64_t id) {
        int64_t total = 0;
        for (int64_t member : descendants(folders, id)) {
            auto it = clipCounts.find(member);
            if (it != clipCounts.end()) total += it->second;
        }
        return total;
    };

    std::vector<Row> folderRows;
    if (q.empty()) {
        std::unordered_set<int64_t> live;
        for (const auto& f : folders) live.insert(f.id);
        auto childrenOf = [&](int64_t id) {
            std::vector<size_t> children;
            for (size_t i = 0; i < folders.size(); ++i)
                if (folders[i].parentId == id) children.push_back(i);
            return children;
        };
        // Top level: pinboards without a live parent. A pinboard that no walk from there
        // reaches (its parents form a cycle) is put at the top level too, so each live
        // pinboard is listed once.
        std::vector<size_t> roots;
        for (size_t i = 0; i < folders.size(); ++i)
            if (!folders[i].parentId || !live.count(*folders[i].parentId)) roots.push_back(i);
        std::unordered_set<int64_t> reachable;
        {
            std::vector<size_t> pending = roots;
            for (size_t i : roots) reachable.insert(folders[i].id);
            while (!pending.empty()) {
                const size_t i = pending.back();
                pending.pop_back();
                for (size_t child : childrenOf(folders[i].id))
                    if (reachable.insert(folders[child].id).second) pending.push_back(child);
            }
        }
        for (size_t i = 0; i < folders.size(); ++i) {
            if (reachable.count(folders[i].id)) continue;
            roots.push_back(i);
            std::vector<size_t> pending{i};
            reachable.insert(folders[i].id);
            while (!pending.empty()) {
                const size_t j = pending.back();
                pending.pop_back();
                for (size_t child : childrenOf(folders[j].id))
                    if (reachable.insert(folders[child].id).second) pending.push_back(child);
            }
        }
        std::sort(roots.begin(), roots.end());
        std::unordered_set<int64_t> listed;
        auto walk = [&](auto&& self, size_t index, int depth) -> void {
            const auto& folder = folders[index];
            if (!listed.insert(folder.id).second) return;
            const auto children = childrenOf(folder.id);
            const bool expanded = expandedFolderIds_.count(folder.id) > 0;
            folderRows.push_back(Row::folderRow(
                folder, paths[index], depth, subtreeCount(folder.id), !children.empty(), expanded));
            if (!children.empty() && expanded) {
                for (size_t child : children) self(self, child, depth + 1);
            }
        };
        for (size_t root : roots) walk(walk, root, 0);
    } else {
        std::string f = q;
        if (!f.empty() && f.front() == '/') f.erase(0, 1);
        std::vector<std::pair<core::ClipFolder, std::string>> matching;
        for (size_t i = 0; i < folders.size(); ++i) {
            // "/" alone lists every pinboard, as "#" alone lists every tag.
            if (f.empty() || base::text::containsCanonical(base::text::toLower(paths[i]), f))
                matching.emplace_back(folders[i], paths[i]);
        }
        sortByPath(matching);
        for (auto& [folder, path] : matching)
            folderRows.push_back(
                Row::folderRow(folder, path, 0, subtreeCount(folder.id), false, false));
    }
    if (!folderRows.empty()) {
        rows.push_back(Row::header("Pinboards"));
        rows.insert(rows.end(), folderRows.begin(), folderRows.end());
    }

    const bool slash = !q.empty() && q.front() == '/';
    const bool hash = !q.empty() && q.front() == '#';
    if (!slash) {
        std::string t = q;
        if (hash) t.erase(0, 1);
        std::vector<Row> tagRows;
        for (const auto& tag : explorerSource_->tags) {
            if (t.empty() || base::text::containsCanonical(tag.tag, t))
                tagRows.push_back(Row::tagRow(tag.tag, tag.count));
        }
        if (!tagRows.empty()) {
            rows.push_back(Row::header("Tags"));
            rows.insert(rows.end(), tagRows.begin(), tagRows.end());
        }
    }
    if (!slash && !hash) {
        std::vector<Row> kindRows;
        for (const auto& kind : explorerSource_->kinds) {
            if (q.empty() ||
                base::text::containsCanonical(base::text::toLower(kindLabel(kind.kind)), q))
                kindRows.push_back(Row::kindRow(kind.kind, kind.count));
        }
        if (!kindRows.empty()) {
            rows.push_back(Row::header("Types"));
            rows.insert(rows.end(), kindRows.begin(), kindRows.end());
        }
        std::vector<Row> appRows;
        for (const auto& app : explorerSource_->apps) {
            if (q.empty() || base::text::containsCanonical(base::text::toLower(app.app), q))
                appRows.push_back(Row::appRow(app.app, app.count));
        }
        if (!appRows.empty()) {
            rows.push_back(Row::header("Apps"));
            rows.insert(rows.end(), appRows.begin(), appRows.end());
        }
    }
    return rows;
}

std::optional<Row> PickerModel::selectedRowSignature() {
    const auto& rows = explorerRows();
    if (explorerSelection_ < 0 || explorerSelection_ >= static_cast<int>(rows.size()))
        return std::nullopt;
    return rows[static_cast<size_t>(explorerSelection_)];
}

void PickerModel::explorerMove(int step) {
    const auto& rows = explorerRows();
    if (rows.empty() || step == 0) return;
    const int count = static_cast<int>(rows.size());
    int index = std::clamp(explorerSelection_, 0, count - 1);
    while (true) {
        index += step;
        if (index < 0 || index >= count) return;
        if (rows[static_cast<size_t>(index)].which != Row::Case::header) {
            setExplorerSelection(index);
            return;
        }
    }
}

void PickerModel::explorerExpand() {
    const auto row = selectedRowSignature();
    if (!row || row->which != Row::Case::folder || !row->hasChildren || row->expanded) return;
    expandedFolderIds_.insert(row->folder.id);
    emit expandedFolderIdsChanged();
    invalidateExplorerRows();
}

void PickerModel::explorerCollapse() {
    const auto row = selectedRowSignature();
    if (!row || row->which != Row::Case::folder) return;
    if (expandedFolderIds_.erase(row->folder.id)) {
        emit expandedFolderIdsChanged();
        invalidateExplorerRows();
        return;
    }
    if (!row->folder.parentId) return;
    const int64_t parent = *row->folder.parentId;
    expandedFolderIds_.erase(parent);
    emit expandedFolderIdsChanged();
    invalidateExplorerRows();
    const auto& rows = explorerRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].which == Row::Case::folder && rows[i].folder.id == parent) {
            setExplorerSelection(static_cast<int>(i));
            return;
        }
    }
}

void PickerModel::explorerActivate() {
    const auto row = selectedRowSignature();
    if (!row) return;
    std::optional<PickerFilter> scope;
    switch (row->which) {
        case Row::Case::header:
            return;
        case Row::Case::folder:
            scope = PickerFilter::folder(row->folder, row->path);
            break;
        case Row::Case::tag:
            scope = PickerFilter::tag(row->title);
            break;
        case Row::Case::kind:
            scope = PickerFilter::kind(row->kind);
            break;
        case Row::Case::app:
            scope = PickerFilter::app(row->title);
            break;
    }
    recordRecent(*scope, defaults_);
    setFilter(*scope);
    setExplorerOpen(false);
}

// ---- Type-level operations ----------------------------------------------------------------

std::vector<PickerFilter> PickerModel::buildCatalog(core::ClipStore& store) {
    return catalogOf(store, store.tagCounts());
}

std::vector<PickerFilter> PickerModel::catalogOf(
    core::ClipStore& store, const std::vector<core::ClipStore::TagCount>& tags) {
    std::vector<PickerFilter> catalog{PickerFilter::clipboard(), PickerFilter::snippets()};
    const auto folders = store.folders();
    const auto paths = pathsOf(folders);
    std::vector<std::pair<core::ClipFolder, std::string>> pinboards;
    pinboards.reserve(folders.size());
    for (size_t i = 0; i < folders.size(); ++i) pinboards.emplace_back(folders[i], paths[i]);
    sortByPath(pinboards);
    for (auto& [folder, path] : pinboards) catalog.push_back(PickerFilter::folder(folder, path));
    for (const auto& tag : tags) catalog.push_back(PickerFilter::tag(tag.tag));
    return catalog;
}

std::vector<core::ClipItem> PickerModel::emojiItems(const std::string& query, base::Clock& clock) {
    std::vector<core::ClipItem> items;
    const auto found = core::EmojiCatalog::search(query, kEmojiLimit);
    items.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        core::ClipItem item;
        item.id = -static_cast<int64_t>(i + 1);
        item.kind = core::ClipKind::text;
        item.text = found[i].character;
        item.createdAt = clock.now();
        item.sourceApp = found[i].name;
        item.name = found[i].name;
        item.modifiedAt = base::kDistantPast;
        items.push_back(std::move(item));
    }
    return items;
}

void PickerModel::recordRecent(const PickerFilter& filter, base::DefaultsStore& defaults) {
    const auto which = filter.which();
    if (which != PickerFilter::Case::folder && which != PickerFilter::Case::tag) return;
    auto list = defaults.stringList(kRecentScopesKey).value_or(std::vector<std::string>{});
    const std::string key = filter.key();
    std::erase(list, key);
    list.insert(list.begin(), key);
    if (list.size() > 6) list.resize(6);
    defaults.set(kRecentScopesKey, list);
}

void PickerModel::sortByPath(std::vector<std::pair<core::ClipFolder, std::string>>& pinboards,
                             const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(
        locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !collator) {
        // Without a collator the case-folded code points still give a stable, case-blind order.
        std::stable_sort(pinboards.begin(), pinboards.end(), [](const auto& a, const auto& b) {
            return base::text::compareCaseFolded(a.second, b.second) < 0;
        });
        return;
    }
    // Secondary strength: letters and accents count, case does not.
    collator->setStrength(icu::Collator::SECONDARY);
    std::vector<icu::UnicodeString> keys;
    keys.reserve(pinboards.size());
    for (const auto& entry : pinboards) keys.push_back(icu::UnicodeString::fromUTF8(entry.second));
    std::vector<size_t> order(pinboards.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compare(keys[a], keys[b], compareStatus) == UCOL_LESS;
    });
    std::vector<std::pair<core::ClipFolder, std::string>> sorted;
    sorted.reserve(pinboards.size());
    for (size_t i : order) sorted.push_back(std::move(pinboards[i]));
    pinboards = std::move(sorted);
}

std::vector<std::string> PickerModel::pathsOf(const std::vector<core::ClipFolder>& folders) {
    std::unordered_map<int64_t, const core::ClipFolder*> byId;
    for (const auto& folder : folders) byId.emplace(folder.id, &folder);
    std::vector<std::string> paths;
    paths.reserve(folders.size());
    for (const auto& folder : folders) {
        std::vector<const std::string*> names{&folder.name};
        std::unordered_set<int64_t> seen{folder.id};
        std::optional<int64_t> parent = folder.parentId;
        while (parent && seen.insert(*parent).second) {
            auto it = byId.find(*parent);
            if (it == byId.end()) break;
            names.push_back(&it->second->name);
            parent = it->second->parentId;
        }
        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (!path.empty()) path += '/';
            path += **it;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace app
