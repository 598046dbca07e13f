// The pinboard tree of ClipStore: listing, paths, find-or-create by path, rename, colour,
// move with its cycle test, delete with re-parenting, descendants and clip counts.
//
// Parent links are not checked by the schema, and remote records can set any parent, so
// every walk over them remembers the ids it has seen and ends at a repeated one.
#include <unordered_map>
#include <unordered_set>

#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "core/ClipStoreStatement.h"

namespace core {

using detail::sqlNumber;
using detail::Statement;

namespace {

std::vector<std::string> pathLevels(std::string_view path) {
    std::vector<std::string> levels;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) {
            std::string level = base::text::trimSpacesAndTabs(path.substr(start, slash - start));
            if (!level.empty()) levels.push_back(std::move(level));
        }
        start = slash + 1;
    }
    return levels;
}

}  // namespace

std::vector<ClipFolder> ClipStore::foldersLocked() {
    Statement statement(db_,
                        "SELECT id, name, parent_id, uuid, color FROM folders WHERE "
                        "deleted = 0 ORDER BY name COLLATE NOCASE, id");
    std::vector<ClipFolder> folders;
    while (statement.step() == SQLITE_ROW) {
        ClipFolder folder;
        folder.id = statement.integer(0);
        folder.name = statement.text(1).value_or(std::string());
        if (!statement.isNull(2)) folder.parentId = statement.integer(2);
        folder.uuid = statement.text(3).value_or(std::string());
        folder.color = statement.text(4);
        folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<ClipFolder> ClipStore::folders() {
    Operation operation(*this);
    return foldersLocked();
}

std::string ClipStore::path(const ClipFolder& folder) {
    Operation operation(*this);
    // By id (ids are unique, so the list's order does not matter), so that a deep chain costs
    // one pass instead of one scan of the list per level.
    struct Level {
        std::string name;
        std::optional<int64_t> parentId;
    };
    std::unordered_map<int64_t, Level> byId;
    {
        Statement statement(db_, "SELECT id, name, parent_id FROM folders WHERE deleted = 0");
        while (statement.step() == SQLITE_ROW) {
            Level level{statement.text(1).value_or(std::string()), std::nullopt};
            if (!statement.isNull(2)) level.parentId = statement.integer(2);
            byId.emplace(statement.integer(0), std::move(level));
        }
    }
    std::vector<const std::string*> names{&folder.name};
    std::unordered_set<int64_t> seen{folder.id};
    std::optional<int64_t> parent = folder.parentId;
    while (parent && seen.insert(*parent).second) {
        const auto found = byId.find(*parent);
        if (found == byId.end()) break;
        names.push_back(&found->second.name);
        parent = found->second.parentId;
    }
    std::string joined;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!joined.empty()) joined += '/';
        joined += **it;
    }
    return joined;
}

ClipFolder ClipStore::folder(const std::string& path) {
    return folder(path, std::nullopt);
}

ClipFolder ClipStore::folder(const std::string& path, std::optional<int64_t> under) {
    Operation operation(*this);
    ClipFolder unsaved;
    unsaved.name = detail::storedText(path);
    std::optional<ClipFolder> result;
    std::optional<int64_t> parent = under;
    for (const std::string& level : pathLevels(detail::storedText(path))) {
        const std::string folded = base::text::caseFold(level);
        std::optional<ClipFolder> match;
        for (auto& candidate : foldersLocked()) {
            if (candidate.parentId == parent && base::text::caseFold(candidate.name) == folded) {
                match = std::move(candidate);
                break;
            }
        }
        if (!match) {
            ClipFolder created;
            created.name = level;
            created.parentId = parent;
            created.uuid = base::newUuid();
            Statement insert(db_,
                             "INSERT INTO folders (name, parent_id, uuid, modified_at) "
                             "VALUES (?, ?, ?, ?)");
            insert.bind(1, std::string_view(created.name));
            insert.bind(2, parent);
            insert.bind(3, std::string_view(created.uuid));
            insert.bind(4, clock_.now());
            // Without a row there is no id to hand out; the connection's last row id would
            // name some earlier row, into which callers would then file clips.
            if (!insert.run()) return unsaved;
            created.id = sqlite3_last_insert_rowid(db_);
            notifyChangeLocked();
            match = std::move(created);
        }
        parent = match->id;
        result = std::move(match);
    }
    return result ? *result : unsaved;
}

void ClipStore::touchFolderLocked(int64_t id) {
    exec("UPDATE folders SET modified_at = " + sqlNumber(clock_.now()) +
         " WHERE id = " + sqlNumber(id) + ";");
    notifyChangeLocked();
}

void ClipStore::renameFolder(int64_t id, const std::string& name) {
    Operation operation(*this);
    Statement statement(db_, "UPDATE folders SET name = ? WHERE id = ?");
    statement.bind(1, std::string_view(name));
    statement.bind(2, id);
    statement.run();
    touchFolderLocked(id);
}

void ClipStore::setFolderColor(int64_t id, const std::optional<std::string>& color) {
    Operation operation(*this);
    Statement statement(db_, "UPDATE folders SET color = ? WHERE id = ?");
    statement.bind(1, color);
    statement.bind(2, id);
    statement.run();
    touchFolderLocked(id);
}

bool ClipStore::moveFolder(int64_t id, std::optional<int64_t> parentId) {
    Operation operation(*this);
    if (parentId && descendantIdsLocked(id).count(*parentId)) return false;
    exec("UPDATE folders SET parent_id = " +
         (parentId ? sqlNumber(*parentId) : std::string("NULL")) + " WHERE id = " + sqlNumber(id) +
         ";");
    touchFolderLocked(id);
    return true;
}

bool ClipStore::deleteFolderLocked(int64_t id) {
    const std::string now = sqlNumber(clock_.now());
    std::optional<int64_t> parent;
    for (const auto& folder : foldersLocked()) {
        if (folder.id == id) {
            parent = folder.parentId;
            break;
        }
    }
    const std::string target = parent ? sqlNumber(*parent) : std::string("NULL");
    exec("UPDATE folders SET parent_id = " + target + ", modified_at = " + now +
         " WHERE parent_id = " + sqlNumber(id) + ";");
    exec("UPDATE clips SET folder_id = " + target + ", modified_at = " + now +
         " WHERE folder_id = " + sqlNumber(id) + ";");
    return exec("UPDATE folders SET deleted = 1, modified_at = " + now +
                " WHERE id = " + sqlNumber(id) + ";");
}

void ClipStore::deleteFolder(int64_t id) {
    Operation operation(*this);
    deleteFolderLocked(id);
    notifyChangeLocked();
}

std::set<int64_t> ClipStore::descendantIdsLocked(int64_t id) {
    // The children of each live pinboard, gathered in one pass: the walk then visits each
    // pinboard once however deep the tree. (The set it yields does not depend on the order.)
    std::unordered_map<int64_t, std::vector<int64_t>> children;
    {
        Statement statement(
            db_, "SELECT id, parent_id FROM folders WHERE deleted = 0 AND parent_id IS NOT NULL");
        while (statement.step() == SQLITE_ROW)
            children[statement.integer(1)].push_back(statement.integer(0));
    }
    std::set<int64_t> result{id};
    std::vector<int64_t> stack{id};
    while (!stack.empty()) {
        const int64_t current = stack.back();
        stack.pop_back();
        const auto found = children.find(current);
        if (found == children.end()) continue;
        for (int64_t child : found->second) {
            if (result.insert(child).second) stack.push_back(child);
        }
    }
    return result;
}

std::set<int64_t> ClipStore::descendantIds(int64_t id) {
    Operation operation(*this);
    return descendantIdsLocked(id);
}

int64_t ClipStore::clipCount(int64_t folderId) {
    Operation operation(*this);
    Statement statement(db_, "SELECT COUNT(*) FROM clips WHERE folder_id = " + sqlNumber(folderId) +
                                 " AND deleted = 0");
    return statement.step() == SQLITE_ROW ? statement.integer(0) : 0;
}

int64_t ClipStore::subtreeClipCount(int64_t folderId) {
    Operation operation(*this);
    const std::set<int64_t> ids = descendantIdsLocked(folderId);
    // One count per pinboard in one statement, instead of one statement per pinboard.
    Statement statement(db_,
                        "SELECT folder_id, COUNT(*) FROM clips WHERE folder_id IS NOT NULL AND "
                        "deleted = 0 GROUP BY folder_id");
    int64_t total = 0;
    while (statement.step() == SQLITE_ROW) {
        if (ids.count(statement.integer(0))) total += statement.integer(1);
    }
    return total;
}

}  // namespace core
