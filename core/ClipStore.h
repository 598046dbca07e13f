#pragma once
// ClipStore: the one object through which the program reads and writes clips, snippets, tags
// and pinboards, over one SQLite connection in the data folder ("quorvel.db" beside the
// folder "images").
//
// An identity: one instance per process (shared()); tests build their own over a temporary
// folder and a FakeClock. Threading: any thread. Every public operation runs under one
// store-wide lock held across the whole operation (operations that call each other stay
// inside it). The change notification didChangeNotification is posted on
// base::NotificationCenter::defaultCenter() synchronously on the changing thread after the
// lock is released, so observers may call the store again from inside it.
//
// Every notification carries the user info "remote" (Boolean): true exactly for the
// notifications of a remote apply (applyRemote*), so that observers running elsewhere (on the
// main thread) can tell them apart without reading isApplyingRemoteChanges() at the right time.
//
// Operations never throw; a failed statement leaves the data unchanged and yields an empty
// result, none or zero. SQL errors of the one-shot runner print "SQLite error: " lines on
// standard output. Texts end at their first NUL, as they do in SQLite.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Clock.h"
#include "core/ClipItem.h"

struct sqlite3;
struct sqlite3_stmt;

namespace core {

namespace detail {
struct Condition;
class Statement;
}  // namespace detail

class ClipStore {
public:
    // Posted with the store as sender; user info "remote" (see above).
    static constexpr const char* didChangeNotification = "ClipStoreDidChange";

    using Bytes = std::vector<uint8_t>;

    // A pinboard as sync and the archive import see it; folder.color is always none here.
    struct SyncFolder {
        ClipFolder folder;
        Time modifiedAt = 0;
        bool deleted = false;
        bool operator==(const SyncFolder&) const = default;
    };

    struct TagCount {
        std::string tag;
        int64_t count = 0;
        bool operator==(const TagCount&) const = default;
    };
    struct KindCount {
        ClipKind kind = ClipKind::text;
        int64_t count = 0;
        bool operator==(const KindCount&) const = default;
    };
    struct SourceAppCount {
        std::string app;
        std::optional<std::string> bundleId;
        int64_t count = 0;
        bool operator==(const SourceAppCount&) const = default;
    };

    // The process-wide store over defaultDirectory() and the system clock, created once on
    // first use (thread-safe) and never destroyed.
    static ClipStore& shared();

    // Opens (creating as needed) the store over `directory`. The clock must outlive the store.
    // Stops the process with "Unable to open database at <path>" when SQLite cannot open the
    // database file; that is the store's only fatal path.
    ClipStore(const std::filesystem::path& directory, base::Clock& clock);
    ~ClipStore();
    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    // QUORVEL_DATA_DIR when set and not empty, else $XDG_DATA_HOME/Quorvel, else
    // ~/.local/share/Quorvel.
    static std::filesystem::path defaultDirectory();

    // Set when the data folder or its database cannot be written (found at opening by a write
    // probe): the sentence already printed on standard output, for the application to show.
    // The store then changes nothing on disk; queries still read what is there.
    std::optional<std::string> openProblem() const;

    // The full-text index of an older database is made anew at its first opening (seconds at
    // 100,000 clips). indexRebuildPending() tells beforehand, from the folder alone, so that
    // the application can show kIndexRebuildNotice while it opens the store; the opening logs
    // the rebuild and its duration, and rebuiltIndexAtOpen() tells afterwards.
    static constexpr const char* kIndexRebuildNotice = "Updating the search index…";
    static bool indexRebuildPending(const std::filesystem::path& directory);
    bool rebuiltIndexAtOpen() const { return rebuiltIndexAtOpen_; }

    const std::filesystem::path& imagesDirectory() const { return imagesDirectory_; }
    const std::filesystem::path& databaseURL() const { return databaseURL_; }

    // Most live unpinned history clips kept after each insert; 0 or less means no limit.
    int retentionLimit() const;
    void setRetentionLimit(int limit);

    // True only while a remote apply runs. Never waits for a running operation.
    bool isApplyingRemoteChanges() const { return applyingRemote_.load() > 0; }

    // ---- Writes ---------------------------------------------------------------------------

    // The optional details of a capture; callers name what they pass
    // (`insert(text, kind, {.sourceApp = app, .imagePath = path})`), so two of the same type
    // cannot trade places.
    struct InsertOptions {
        std::optional<std::string> sourceApp;
        std::optional<std::string> sourceBundleId;
        std::optional<std::string> imagePath;
        std::optional<Time> expiresAt;
    };
    // Stores a capture. A text clip equal to the head of the history list (pinned first) only
    // moves that clip's creation time to now and yields none, without a notification. Returns
    // none as well when the row could not be written.
    std::optional<ClipItem> insert(const std::string& text, ClipKind kind,
                                   const InsertOptions& options = {});
    struct NewSnippet {
        std::string name;
        std::string text;
        std::optional<std::string> keyword;
        std::optional<int64_t> folderId;
    };
    // Returns the new row id, or 0 when the row could not be written (ids start at 1).
    int64_t createSnippet(const NewSnippet& snippet);
    void setPinned(int64_t id, bool pinned);
    struct SnippetFields {
        std::string name;
        std::optional<std::string> keyword;
        std::optional<int64_t> folderId;
    };
    void promoteToSnippet(int64_t id, const SnippetFields& snippet);
    void setFolder(int64_t id, std::optional<int64_t> folderId);
    void setTags(int64_t id, const std::vector<std::string>& tags);
    void updateText(int64_t id, const std::string& text);
    // Soft delete ("delete" in C++ is a keyword). The image file moves into the trash folder
    // inside imagesDirectory(), so that restore() can bring it back.
    void deleteClip(int64_t id);
    void restore(int64_t id);
    void enforceAgeRetention(int maxAgeDays);
    void clearUnpinned();
    // Removes expired clips for good (row, index entry, image file). True when one expired.
    bool sweepExpired();

    // Gives back to the file what deleted texts held: merges the full-text index (so that the
    // words of cleared clips leave it), empties the write-ahead log and frees pages. Does one
    // bounded step per call and returns true while more remains; for the application's idle
    // time (a capture waits at most for one step). It first clears the texts of clips pruned
    // since the last call and still waiting.
    bool compactAtIdle();
    // Captures clear the texts of the clips the count limit pruned this many at a time; the
    // rest wait for the next compactAtIdle() or the store's closing, whichever comes first.
    static constexpr size_t kScrubBatch = 16;

    // ---- Queries (no notification) --------------------------------------------------------

    std::vector<ClipItem> fetchHistory(int limit);
    std::vector<ClipItem> fetchSnippets();
    std::vector<ClipItem> search(const std::string& query, int limit);
    std::optional<ClipItem> snippetForKeyword(const std::string& keyword);
    std::vector<TagCount> tagCounts();
    std::vector<std::string> allTags(int limit);
    std::vector<KindCount> kindCounts();
    std::vector<SourceAppCount> sourceAppCounts(int limit);
    int64_t capturedTodayCount();
    std::vector<ClipItem> allClips();
    std::optional<ClipItem> clip(int64_t id);
    std::optional<ClipItem> clipByUuid(const std::string& uuid);

    // ---- Scoped queries (no notification) -------------------------------------------------
    //
    // What a list narrowed to one scope and one type asks for, answered in one pass over the
    // indexes instead of a wide search filtered afterwards.

    // The classes of clip content a list can be narrowed to. A link is a clip whose text
    // begins with "http://" or "https://" (exact case, untrimmed).
    enum class ContentClass {
        text,        // kind text, or a snippet; not a link
        link,        // a link, whatever its kind
        image,       // kind image, not from "Screenshot", image path absent or not ".gif"
        gif,         // image path ending in ".gif" (any case), whatever its kind
        screenshot,  // kind ocr, or source app "Screenshot"
        file,        // kind file
    };
    // Whether a clip is of that class; the rule the scoped query applies in SQL.
    static bool isOfClass(const ClipItem& item, ContentClass type);

    struct ClipScope {
        // Each set member narrows further; none set means every clip.
        std::optional<std::set<int64_t>> folderIds;  // the clip's pinboard is one of these
        std::optional<std::string> tag;              // the clip carries exactly this tag
        std::optional<ClipKind> kind;                // the clip reads as this kind
        std::optional<std::string> sourceApp;        // the clip's source app is exactly this
        bool snippetsOnly = false;                   // the clip is a snippet
        std::optional<ContentClass> type;
    };
    // The first `limit` clips of search(query, window) (for an empty query: every snippet,
    // then fetchHistory(window)) that lie in `scope`, in that order. Equal to filtering the
    // wide result whenever at most `window` clips match the query; with more matches the
    // narrowed list may reach past the wide one's cut.
    std::vector<ClipItem> searchScoped(const std::string& query, const ClipScope& scope, int window,
                                       int limit);
    // The first `limit` clips of fetchHistory(window) that lie in `scope`, in that order.
    std::vector<ClipItem> fetchHistoryScoped(const ClipScope& scope, int window, int limit);
    // The live and deleted clips with these ids, in the order of `ids`; ids that find no row
    // are skipped (one statement for the whole list).
    std::vector<ClipItem> clips(const std::vector<int64_t>& ids);
    // Live clips per pinboard id (pinboards without clips are absent); clipCount(id) for every
    // pinboard in one query.
    std::map<int64_t, int64_t> folderClipCounts();
    // kindCounts() and sourceAppCounts(appLimit) at once (equal counts may come in another
    // order; an app's bundle id is that of one of its rows), at a fraction of their cost.
    struct ExplorerCounts {
        std::vector<KindCount> kinds;
        std::vector<SourceAppCount> apps;
    };
    ExplorerCounts explorerCounts(int appLimit);

    // ---- Pinboards -------------------------------------------------------------------------

    // Live pinboards by name (ASCII letters without case).
    std::vector<ClipFolder> folders();
    // The names of the pinboard's live ancestors from the top down to it, joined with "/".
    // The walk ends at a parent that is not live, and at an id already on the path.
    std::string path(const ClipFolder& folder);
    // Finds or creates, level by level, the pinboard of a "/"-separated path (levels trimmed
    // of spaces and tabs, empty levels skipped, names compared without case). A path without
    // any level, or a level that cannot be stored, yields an unsaved value with id 0.
    ClipFolder folder(const std::string& path);
    // The same walk starting below the pinboard `under` (the top level when none), so a path
    // typed inside a pinboard lands under that very pinboard, not under whichever pinboard its
    // path text names first (two siblings can differ only in letter case).
    ClipFolder folder(const std::string& path, std::optional<int64_t> under);
    void renameFolder(int64_t id, const std::string& name);
    void setFolderColor(int64_t id, const std::optional<std::string>& color);
    // False (and nothing changes) when the parent is the pinboard itself or a descendant.
    bool moveFolder(int64_t id, std::optional<int64_t> parentId);
    // Moves children and clips up one level and marks the pinboard deleted; no clip is deleted.
    void deleteFolder(int64_t id);
    // The id itself and every live pinboard below it; ends on any parent structure.
    std::set<int64_t> descendantIds(int64_t id);
    int64_t clipCount(int64_t folderId);
    int64_t subtreeClipCount(int64_t folderId);

    // ---- Sync and exchange ----------------------------------------------------------------

    // Rows modified strictly after `since` that have a uuid (clips: and no expiry), deleted
    // ones included.
    std::vector<ClipItem> clipsChangedSince(Time since);
    std::vector<SyncFolder> foldersChangedSince(Time since);
    // The pinboard with that uuid, live or deleted.
    std::optional<SyncFolder> anyFolder(const std::string& uuid);
    // Remote applies: a record replaces the local row only when its modification time is
    // strictly later; a new uuid is inserted. They mark isApplyingRemoteChanges() and post only
    // when a row was written.
    struct RemoteFolder {
        std::string uuid;
        std::string name;
        std::optional<std::string> parentUuid;
        Time modifiedAt = 0;
    };
    void applyRemoteFolder(const RemoteFolder& record);
    void applyRemoteFolderDeletion(const std::string& uuid);
    // The image data is stored as "sync-<uuid>.png" in imagesDirectory() when the record is
    // applied and the uuid has the shape this program makes; otherwise the clip keeps no new
    // image file.
    struct RemoteClip {
        std::string uuid;
        ClipKind kind = ClipKind::text;
        std::string text;
        Time createdAt = 0;
        Time modifiedAt = 0;
        std::optional<std::string> sourceApp;
        bool pinned = false;
        std::optional<std::string> name;
        std::optional<std::string> keyword;
        std::optional<std::string> folderUuid;
        // Comma-joined, as received.
        std::optional<std::string> tags;
        std::optional<Bytes> imageData;
    };
    void applyRemoteClip(const RemoteClip& record);
    void applyRemoteClipDeletion(const std::string& uuid);
    // The opaque record blob kept per uuid; an empty blob reads as none. No notification.
    std::optional<Bytes> syncRecordData(const std::string& uuid);
    void setSyncRecordData(const std::optional<Bytes>& data, const std::string& uuid);
    // Inserts a clip from an archive unless its uuid is known (live or deleted); returns the
    // new row id, or none when the uuid is known or the row could not be written.
    struct ImportedClip {
        std::string uuid;
        ClipKind kind = ClipKind::text;
        std::string text;
        Time createdAt = 0;
        std::optional<std::string> sourceApp;
        std::optional<std::string> sourceBundleId;
        bool pinned = false;
        std::optional<std::string> name;
        std::optional<std::string> keyword;
        std::optional<int64_t> folderId;
        std::vector<std::string> tags;
        std::optional<std::string> imagePath;
    };
    std::optional<int64_t> insertImported(const ImportedClip& record);

private:
    class Operation;
    friend class Operation;

    // The sixteen-column select list every clip query uses, in the row reader's order.
    static const char* const kColumns;

    // One-shot runner: prints "SQLite error: <message>" on standard output on failure.
    bool exec(std::string_view sql);
    // Steps the statement, reading each row as a ClipItem; always finalises it.
    std::vector<ClipItem> rows(sqlite3_stmt* statement);
    static ClipItem readRow(sqlite3_stmt* statement);
    // A statement prepared once per connection for the paths run at every keystroke; one in
    // use already is prepared anew.
    detail::Statement kept(const std::string& sql);
    void finalizeKeptStatements();
    std::vector<ClipItem> rowsById(const std::vector<int64_t>& ids);
    void migrate();
    // The index of the clips a search cannot place by id (see migrate()); false when it could
    // not be made (an old schema), and searches then read the main index instead.
    bool createSideIndex();
    bool sideIndexReady();
    bool reorderSideLocked();
    bool reorderSideAtIdleLocked();
    // The partial indexes behind the counts and the scoped queries (ClipStoreQueries.cpp).
    void createQueryIndexes();
    // Ids of the first `limit` clips among the first `window` of the history list that meet
    // the condition.
    std::vector<int64_t> historyIdsLocked(const detail::Condition& condition, int window,
                                          int limit);
    void emptyTrash();
    // Why the folder or the database cannot be written, or none.
    std::optional<std::string> writeProblem();
    void openForReadingOnly();
    void removeOrphanedImages();
    // Moves the image files of these clips into the trash; trashed files go back with
    // untrashImages() when the rows could not be written, and are removed otherwise.
    struct TrashedImage {
        std::filesystem::path original;
        std::filesystem::path trashed;
    };
    std::vector<TrashedImage> trashImages(
        const std::vector<std::pair<int64_t, std::string>>& images);
    static void untrashImages(const std::vector<TrashedImage>& images);
    static void removeTrashed(const std::vector<TrashedImage>& images);
    // Clears what the deleted rows matching `where` (an SQL condition) still hold of their
    // clip, keeping uuid, deleted mark and times; see compactAtIdle().
    bool loadCompactionDue();
    bool scrubLocked(const std::string& where);
    bool scrubIdsLocked(const std::vector<int64_t>& ids);
    // Clears the pruned clips still waiting; false when that failed (they keep waiting).
    bool scrubPendingLocked();
    std::filesystem::path trashPath(int64_t id, const std::string& imagePath) const;

    // The *Locked helpers run inside an Operation.
    // Queues one change notification for the end of the outermost operation.
    void notifyChangeLocked();
    std::vector<ClipItem> fetchHistoryLocked(int limit);
    std::vector<ClipItem> fetchSnippetsLocked();
    std::vector<ClipItem> fullTextLocked(const std::string& expression, int limit);
    std::optional<ClipItem> clipLocked(int64_t id);
    void touchLocked(int64_t id);
    // Marks the clips beyond the limit deleted; returns their image paths for removal.
    std::vector<std::string> enforceRetentionLocked();
    unsigned dataVersionLocked();
    bool historyCountKnownLocked();
    // True when the row was marked.
    bool deleteLocked(int64_t id);
    void restoreImageLocked(int64_t id);
    std::optional<ClipItem> clipByUuidLocked(const std::string& uuid);
    // Replaces one clip's text together with its full-text entry; false when nothing changed.
    bool replaceTextLocked(int64_t id, const std::string& text);

    std::vector<ClipFolder> foldersLocked();
    std::set<int64_t> descendantIdsLocked(int64_t id);
    std::optional<SyncFolder> anyFolderLocked(const std::string& uuid);
    void touchFolderLocked(int64_t id);
    // True when the pinboard was marked deleted.
    bool deleteFolderLocked(int64_t id);

    std::filesystem::path directory_;
    std::filesystem::path imagesDirectory_;
    std::filesystem::path trashDirectory_;
    std::filesystem::path databaseURL_;
    base::Clock& clock_;
    sqlite3* db_ = nullptr;

    mutable std::recursive_mutex mutex_;
    int depth_ = 0;                   // nesting of Operation on the owning thread; under mutex_
    std::vector<bool> pendingPosts_;  // notifications (remote or not) for the outermost end
    bool remoteOperation_ = false;    // the outermost operation is a remote apply
    int retentionLimit_ = 10000;
    // Live unpinned history clips, valid while the data version equals historyStamp_.
    std::optional<int64_t> historyCount_;
    unsigned historyStamp_ = 0;
    std::atomic<int> applyingRemote_{0};
    bool sideIndex_ = false;
    int64_t unmarkedApartAfterReorder_ = 0;
    std::vector<int64_t> pendingScrub_;  // pruned, texts not yet cleared
    bool scrubSweepDue_ = false;
    struct KeptStatement {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };
    std::unordered_map<std::string, std::unique_ptr<KeptStatement>> keptStatements_;
    std::optional<std::string> openProblem_;
    bool rebuiltIndexAtOpen_ = false;
    bool compactionDue_ = false;
    bool compacting_ = false;
    std::optional<Time> lastCompaction_;
};

}  // namespace core
