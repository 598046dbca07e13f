// ClipStore's support for sync and exchange: change queries, remote applies (the newer record
// wins, decided by modification time), remote deletions, the stored record blobs, and the
// insert of archive clips.
//
// Remote applies run as remote operations: isApplyingRemoteChanges() is raised for their whole
// run, up to the delivery of their notifications, and those notifications carry the remote
// mark. An apply posts only when it wrote a row.
#include <unordered_map>
#include <unordered_set>

#include "base/Files.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "core/ClipStoreStatement.h"

namespace fs = std::filesystem;

namespace core {

using detail::Savepoint;
using detail::sqlNumber;
using detail::Statement;

namespace {

constexpr const char* kFolderSyncColumns = "id, name, parent_id, uuid, modified_at, deleted";

ClipStore::SyncFolder syncFolderFrom(const Statement& statement) {
    ClipStore::SyncFolder result;
    result.folder.id = statement.integer(0);
    result.folder.name = statement.text(1).value_or(std::string());
    if (!statement.isNull(2)) result.folder.parentId = statement.integer(2);
    result.folder.uuid = statement.text(3).value_or(std::string());
    result.modifiedAt = statement.real(4);
    result.deleted = statement.integer(5) == 1;
    return result;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Writes the bytes to `path` in full (private, replacing an older file of the record without
// writing through whatever is there), or leaves the old entry as it was.
bool writeFile(const fs::path& path, const ClipStore::Bytes& bytes) {
    return base::replacePrivateFile(path, bytes).ok();
}

}  // namespace

std::vector<ClipItem> ClipStore::clipsChangedSince(Time since) {
    Operation operation(*this);
    Statement statement(db_, std::string("SELECT ") + kColumns +
                                 " FROM clips\nWHERE modified_at > " + sqlNumber(since) +
                                 " AND expires_at IS NULL AND uuid IS NOT NULL");
    return rows(statement.release());
}

std::vector<ClipStore::SyncFolder> ClipStore::foldersChangedSince(Time since) {
    Operation operation(*this);
    Statement statement(db_, std::string("SELECT ") + kFolderSyncColumns +
                                 " FROM folders\nWHERE modified_at > " + sqlNumber(since) +
                                 " AND uuid IS NOT NULL");
    std::vector<SyncFolder> result;
    while (statement.step() == SQLITE_ROW) result.push_back(syncFolderFrom(statement));
    return result;
}

std::optional<ClipStore::SyncFolder> ClipStore::anyFolderLocked(const std::string& uuid) {
    Statement statement(
        db_, std::string("SELECT ") + kFolderSyncColumns + " FROM folders WHERE uuid = ?");
    statement.bind(1, std::string_view(uuid));
    if (statement.step() != SQLITE_ROW) return std::nullopt;
    return syncFolderFrom(statement);
}

std::optional<ClipStore::SyncFolder> ClipStore::anyFolder(const std::string& uuid) {
    Operation operation(*this);
    return anyFolderLocked(uuid);
}

void ClipStore::applyRemoteFolder(const RemoteFolder& record) {
    const auto& [uuid, name, parentUuid, modifiedAt] = record;
    Operation operation(*this, Operation::Origin::remote);
    std::optional<int64_t> parentId;
    if (parentUuid) {
        if (const auto parent = anyFolderLocked(*parentUuid)) parentId = parent->folder.id;
    }
    const auto existing = anyFolderLocked(uuid);
    if (existing && !(modifiedAt > existing->modifiedAt)) return;

    if (existing && parentId) {
        // Two stores that moved two pinboards into each other send records whose parents
        // form a loop. Such a pinboard is kept at the top level instead: a loop would cut the
        // whole cycle off the tree. The walk covers deleted rows too, since they may come
        // back to life.
        std::unordered_map<int64_t, std::optional<int64_t>> parents;
        Statement all(db_, "SELECT id, parent_id FROM folders");
        while (all.step() == SQLITE_ROW) {
            parents[all.integer(0)] = all.isNull(1) ? std::nullopt : std::optional(all.integer(1));
        }
        std::unordered_set<int64_t> seen;
        for (std::optional<int64_t> at = parentId; at && seen.insert(*at).second;) {
            if (*at == existing->folder.id) {
                parentId.reset();
                break;
            }
            const auto found = parents.find(*at);
            if (found == parents.end()) break;
            at = found->second;
        }
    }

    Statement statement(db_, existing
                                 ? "UPDATE folders SET name = ?, parent_id = ?, modified_at = ?, "
                                   "deleted = 0 WHERE uuid = ?"
                                 : "INSERT INTO folders (name, parent_id, uuid, modified_at) "
                                   "VALUES (?, ?, ?, ?)");
    statement.bind(1, std::string_view(name));
    statement.bind(2, parentId);
    if (existing) {
        statement.bind(3, modifiedAt);
        statement.bind(4, std::string_view(uuid));
    } else {
        statement.bind(3, std::string_view(uuid));
        statement.bind(4, modifiedAt);
    }
    if (statement.run() && sqlite3_changes(db_) > 0) notifyChangeLocked();
}

void ClipStore::applyRemoteFolderDeletion(const std::string& uuid) {
    Operation operation(*this, Operation::Origin::remote);
    const auto existing = anyFolderLocked(uuid);
    if (!existing || existing->deleted) return;
    if (deleteFolderLocked(existing->folder.id)) notifyChangeLocked();
}

void ClipStore::applyRemoteClip(const RemoteClip& record) {
    const auto& [uuid, kind, text, createdAt, modifiedAt, sourceApp, pinned, name, keyword,
                 folderUuid, tags, imageData] = record;
    Operation operation(*this, Operation::Origin::remote);
    std::optional<int64_t> folderId;
    if (folderUuid) {
        if (const auto folder = anyFolderLocked(*folderUuid)) folderId = folder->folder.id;
    }
    const auto existing = clipByUuidLocked(uuid);
    // A record that loses leaves everything as it was, its image file included.
    if (existing && !(modifiedAt > existing->modifiedAt)) return;

    // The uuid comes from another machine: it names a file only in the shape this program
    // makes, so it cannot lead out of the images folder. The data goes to a side file first
    // and takes its place only once the row is written.
    fs::path imageFile;
    fs::path partFile;
    std::optional<std::string> imagePath;
    if (imageData && base::isProgramMadeIdentity(uuid)) {
        imageFile = imagesDirectory_ / ("sync-" + uuid + ".png");
        partFile = imagesDirectory_ / (".sync-" + uuid + ".part");
        if (writeFile(partFile, *imageData)) imagePath = imageFile.string();
    }

    Savepoint transaction(db_);
    bool ok = false;
    if (!existing) {
        Statement insert(
            db_,
            "INSERT INTO clips (text, kind, created_at, source_app, pinned, name, keyword,\n"
            "    folder_id, tags, image_path, uuid, modified_at)\n"
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, std::string_view(text));
        insert.bind(2, rawValue(kind));
        insert.bind(3, createdAt);
        insert.bind(4, sourceApp);
        insert.bind(5, static_cast<int64_t>(pinned ? 1 : 0));
        insert.bind(6, name);
        insert.bind(7, keyword);
        insert.bind(8, folderId);
        insert.bind(9, tags);
        insert.bind(10, imagePath);
        insert.bind(11, std::string_view(uuid));
        insert.bind(12, modifiedAt);
        ok = insert.run();
    } else {
        ok = replaceTextLocked(existing->id, text);
        if (ok) {
            Statement update(
                db_,
                "UPDATE clips SET kind = ?, source_app = ?, pinned = ?, name = ?,\n"
                "    keyword = ?, folder_id = ?, tags = ?, image_path = COALESCE(?, image_path),\n"
                "    modified_at = ?, deleted = 0\nWHERE id = ?");
            update.bind(1, rawValue(kind));
            update.bind(2, sourceApp);
            update.bind(3, static_cast<int64_t>(pinned ? 1 : 0));
            update.bind(4, name);
            update.bind(5, keyword);
            update.bind(6, folderId);
            update.bind(7, tags);
            update.bind(8, imagePath);
            update.bind(9, modifiedAt);
            update.bind(10, existing->id);
            ok = update.run();
        }
    }
    if (ok && imagePath) {
        std::error_code error;
        fs::rename(partFile, imageFile, error);
        ok = !error;
    }
    if (ok) ok = transaction.commit();
    if (!ok) {
        std::error_code ignored;
        if (!partFile.empty()) fs::remove(partFile, ignored);
        return;
    }
    // A clip deleted here and brought back by a newer record gets its image file back from
    // the trash, as a restore would.
    if (existing && existing->deleted) restoreImageLocked(existing->id);
    notifyChangeLocked();
}

void ClipStore::applyRemoteClipDeletion(const std::string& uuid) {
    Operation operation(*this, Operation::Origin::remote);
    const auto existing = clipByUuidLocked(uuid);
    if (!existing || existing->deleted) return;
    if (deleteLocked(existing->id)) notifyChangeLocked();
}

std::optional<ClipStore::Bytes> ClipStore::syncRecordData(const std::string& uuid) {
    Operation operation(*this);
    Statement statement(db_, "SELECT record FROM sync_meta WHERE uuid = ?");
    statement.bind(1, std::string_view(uuid));
    if (statement.step() != SQLITE_ROW) return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement.get(), 0));
    const int size = sqlite3_column_bytes(statement.get(), 0);
    if (!data || size <= 0) return std::nullopt;
    return Bytes(data, data + size);
}

void ClipStore::setSyncRecordData(const std::optional<Bytes>& data, const std::string& uuid) {
    Operation operation(*this);
    if (!data) {
        Statement statement(db_, "DELETE FROM sync_meta WHERE uuid = ?");
        statement.bind(1, std::string_view(uuid));
        statement.run();
        return;
    }
    Statement statement(db_, "INSERT OR REPLACE INTO sync_meta (uuid, record) VALUES (?, ?)");
    statement.bind(1, std::string_view(uuid));
    statement.bindBlob(2, data->data(), static_cast<int>(data->size()));
    statement.run();
}

std::optional<int64_t> ClipStore::insertImported(const ImportedClip& record) {
    const auto& [uuid, kind, text, createdAt, sourceApp, sourceBundleId, pinned, name, keyword,
                 folderId, tags, imagePath] = record;
    Operation operation(*this);
    if (clipByUuidLocked(uuid)) return std::nullopt;
    std::optional<std::string> joinedTags;
    for (const auto& tag : tags) {
        joinedTags = joinedTags ? *joinedTags + "," + tag : tag;
    }
    Statement statement(
        db_,
        "INSERT INTO clips (text, kind, created_at, source_app, pinned, name, keyword,\n"
        "    folder_id, tags, image_path, uuid, modified_at, source_bundle_id)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    statement.bind(1, std::string_view(text));
    statement.bind(2, rawValue(kind));
    statement.bind(3, createdAt);
    statement.bind(4, sourceApp);
    statement.bind(5, static_cast<int64_t>(pinned ? 1 : 0));
    statement.bind(6, name);
    statement.bind(7, nonEmpty(keyword));
    statement.bind(8, folderId);
    statement.bind(9, joinedTags);
    statement.bind(10, imagePath);
    statement.bind(11, std::string_view(uuid));
    statement.bind(12, clock_.now());
    statement.bind(13, sourceBundleId);
    // Without a new row there is no id: the connection's last row id would name another clip.
    if (!statement.run()) return std::nullopt;
    notifyChangeLocked();
    return sqlite3_last_insert_rowid(db_);
}

}  // namespace core
