// Export of a store into an archive folder, and import of an archive folder into a store.
#include "core/StowboxArchive.h"

#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/Files.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"

namespace core {

namespace fs = std::filesystem;

namespace {

// The path extension as a file name's last dot defines it, without the dot ("" for none).
std::string extensionOf(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension.size() > 1 ? extension.substr(1) : std::string();
}

// Replaces `target` with a private copy of the regular file `source`. False on any failure.
bool copyReplacing(const fs::path& source, const fs::path& target) {
    const auto bytes = base::readFileCapped(source, base::maxImageFileBytes);
    return bytes && base::replacePrivateFile(target, bytes.value());
}

// True when `path` names an existing regular file inside `root` once every link and ".." is
// resolved.
bool isFileInside(const fs::path& path, const fs::path& canonicalRoot) {
    std::error_code error;
    const fs::path resolved = fs::canonical(path, error);
    if (error || !fs::is_regular_file(resolved, error)) return false;
    const fs::path relative = resolved.lexically_relative(canonicalRoot);
    return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

}  // namespace

StowboxArchive::Result<StowboxArchive::ExportSummary> StowboxArchive::exportArchive(
    ClipStore& store, Scope scope, const fs::path& folder, const base::Clock& clock) {
    const fs::path images = folder / imagesDirectoryName;
    std::error_code error;
    fs::create_directories(images, error);
    if (error) return ArchiveError::io(error.message());

    std::unordered_map<int64_t, ClipFolder> live;
    const std::vector<ClipFolder> folders = store.folders();
    for (const ClipFolder& f : folders) live.emplace(f.id, f);
    const auto liveUuid = [&](std::optional<int64_t> id) -> std::optional<std::string> {
        if (!id) return std::nullopt;
        const auto found = live.find(*id);
        if (found == live.end()) return std::nullopt;
        return found->second.uuid;
    };

    Manifest manifest;
    manifest.format = std::string(formatName);
    manifest.version = formatVersion;
    manifest.scope = std::string(rawValue(scope));
    std::unordered_set<int64_t> used;
    int imageCount = 0;

    for (ClipItem& item : store.allClips()) {
        if (item.expiresAt || item.kind == ClipKind::file || item.uuid.empty()) continue;
        if (scope == Scope::snippetsAndPinboards && !item.name && !item.pinned && !item.folderId)
            continue;

        Clip record;
        // The uuid names a file here only when it has the shape this program gives uuids.
        if (item.imagePath && base::isProgramMadeIdentity(item.uuid) &&
            fs::is_regular_file(*item.imagePath, error)) {
            std::string extension = extensionOf(*item.imagePath);
            if (extension.empty()) extension = "png";
            const std::string archiveName = item.uuid + "." + extension;
            if (copyReplacing(*item.imagePath, images / archiveName)) {
                record.image = std::string(imagesDirectoryName) + "/" + archiveName;
                ++imageCount;
            }
        }

        // Marks the clip's pinboard and its live ancestors; stops at an id already marked, so
        // a cycle in the parents ends here too.
        for (std::optional<int64_t> id = item.folderId; id;) {
            if (used.count(*id)) break;
            const auto found = live.find(*id);
            if (found == live.end()) break;
            used.insert(*id);
            id = found->second.parentId;
        }

        record.uuid = std::move(item.uuid);
        record.kind = std::string(core::rawValue(item.kind));
        record.text = std::move(item.text);
        record.createdAt = item.createdAt;
        record.sourceApp = std::move(item.sourceApp);
        record.sourceBundleId = std::move(item.sourceBundleId);
        record.pinned = item.pinned;
        record.name = std::move(item.name);
        record.keyword = std::move(item.keyword);
        record.folderUuid = liveUuid(item.folderId);
        record.tags = std::move(item.tags);
        manifest.clips.push_back(std::move(record));
    }

    for (const ClipFolder& f : folders) {
        if (scope == Scope::snippetsAndPinboards && !used.count(f.id)) continue;
        manifest.folders.push_back(Folder{f.uuid, f.name, liveUuid(f.parentId), f.color});
    }
    manifest.exportedAt = clock.now();

    if (valueCount(manifest) > maxManifestValues)
        return ArchiveError::io("The clips to export are too many for one archive.");
    const std::string bytes = encodeManifest(manifest);
    if (bytes.size() > maxManifestBytes)
        return ArchiveError::io("The clips to export are too large for one archive.");
    {
        std::ofstream out(folder / manifestFileName, std::ios::binary | std::ios::trunc);
        if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) return ArchiveError::io("The file \"manifest.json\" could not be written.");
    }
    ExportSummary summary;
    summary.clips = static_cast<int>(manifest.clips.size());
    summary.folders = static_cast<int>(manifest.folders.size());
    summary.images = imageCount;
    return summary;
}

StowboxArchive::Result<StowboxArchive::ImportSummary> StowboxArchive::importArchive(
    const fs::path& folder, ClipStore& store, const base::Clock& clock) {
    Result<Manifest> read = readManifest(folder);
    if (!read) return read.error();
    Manifest& manifest = read.value();
    ImportSummary summary;

    // ---- Pinboards ----------------------------------------------------------------------
    // Passes over the pending records: a record is ready once its parent record is mapped (a
    // child after its parent in the list goes in the same pass, one before it in the next);
    // when a pass makes no progress every record left becomes top level. Rather than walking
    // the whole pending list on each pass, which is quadratic for a long chain listed child
    // first, each pass visits only the records that became ready, in list order.
    std::vector<Folder>& records = manifest.folders;
    const std::size_t count = records.size();
    std::vector<bool> pending(count, false);
    std::unordered_map<std::string, std::vector<std::size_t>> byUuid;
    std::unordered_map<std::string, std::vector<std::size_t>> byParent;
    std::size_t pendingCount = 0;
    std::set<std::size_t> current;
    for (std::size_t i = 0; i < count; ++i) {
        // A uuid of another shape is kept (sync and export carry such records too); only a
        // record without one has nothing to be known by.
        if (records[i].uuid.empty()) {
            ++summary.recordsSkipped;
            continue;
        }
        pending[i] = true;
        ++pendingCount;
        byUuid[records[i].uuid].push_back(i);
        if (records[i].parentUuid)
            byParent[*records[i].parentUuid].push_back(i);
        else
            current.insert(i);
    }

    std::unordered_map<std::string, int64_t> mapped;
    const auto handle = [&](std::size_t index, std::set<std::size_t>& laterInPass,
                            std::set<std::size_t>& nextPass) {
        const Folder& record = records[index];
        const std::string uuid = record.uuid;  // records of that uuid are unmarked below
        std::optional<int64_t> id;
        const std::optional<ClipStore::SyncFolder> existing = store.anyFolder(uuid);
        if (existing && !existing->deleted) {
            id = existing->folder.id;
        } else {
            std::optional<std::string> parent;
            if (record.parentUuid && mapped.count(*record.parentUuid)) parent = record.parentUuid;
            store.applyRemoteFolder({.uuid = uuid,
                                     .name = record.name,
                                     .parentUuid = parent,
                                     .modifiedAt = clock.now()});
            if (const auto created = store.anyFolder(uuid)) {
                id = created->folder.id;
                if (record.color) store.setFolderColor(*id, record.color);
                ++summary.foldersAdded;
            }
        }
        for (std::size_t same : byUuid[uuid]) {
            if (pending[same]) {
                pending[same] = false;
                --pendingCount;
            }
        }
        if (!id || mapped.count(uuid)) return;
        mapped.emplace(uuid, *id);
        const auto children = byParent.find(uuid);
        if (children == byParent.end()) return;
        for (std::size_t child : children->second) {
            if (!pending[child]) continue;
            (child > index ? laterInPass : nextPass).insert(child);
        }
    };

    while (pendingCount > 0) {
        std::set<std::size_t> next;
        bool progress = false;
        while (!current.empty()) {
            const std::size_t index = *current.begin();
            current.erase(current.begin());
            if (!pending[index]) continue;
            handle(index, current, next);
            progress = true;
        }
        if (pendingCount == 0) break;
        if (!progress || next.empty()) {
            // Stalled: a parent the manifest lacks, a cycle, or a parent that left no row.
            for (std::size_t i = 0; i < count; ++i) {
                if (!pending[i]) continue;
                records[i].parentUuid.reset();
                next.insert(i);
            }
        }
        current = std::move(next);
    }

    // ---- Clips ----------------------------------------------------------------------------
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    const fs::path& imagesDirectory = store.imagesDirectory();
    for (Clip& record : manifest.clips) {
        const std::optional<ClipKind> kind = clipKindFromRaw(record.kind);
        if (!kind || *kind == ClipKind::file || record.uuid.empty()) {
            ++summary.recordsSkipped;
            continue;
        }
        if (store.clipByUuid(record.uuid)) {
            ++summary.clipsSkipped;
            continue;
        }

        std::optional<std::string> imagePath;
        if (record.image && !root.empty()) {
            const fs::path relative(*record.image);
            const fs::path source = folder / relative;
            if (relative.is_relative() && isFileInside(source, root)) {
                // An outside uuid names a file only in the shape this program makes.
                const std::string fileId =
                    base::isProgramMadeIdentity(record.uuid) ? record.uuid : base::newUuid();
                const fs::path target =
                    imagesDirectory / ("import-" + fileId + "." + extensionOf(source));
                if (target.parent_path() == imagesDirectory && copyReplacing(source, target)) {
                    imagePath = target.string();
                    ++summary.imagesCopied;
                }
            }
        }

        std::optional<int64_t> folderId;
        if (record.folderUuid) {
            const auto found = mapped.find(*record.folderUuid);
            if (found != mapped.end()) folderId = found->second;
        }
        const std::optional<int64_t> row =
            store.insertImported({.uuid = record.uuid,
                                  .kind = *kind,
                                  .text = record.text,
                                  .createdAt = record.createdAt,
                                  .sourceApp = record.sourceApp,
                                  .sourceBundleId = record.sourceBundleId,
                                  .pinned = record.pinned,
                                  .name = record.name,
                                  .keyword = record.keyword,
                                  .folderId = folderId,
                                  .tags = record.tags,
                                  .imagePath = imagePath});
        if (row)
            ++summary.clipsAdded;
        else
            ++summary.clipsSkipped;
    }
    return summary;
}

}  // namespace core
