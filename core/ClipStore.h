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
// Operations never throw; a failed statement leaves the data unchanged and yields an empty
// result, none or zero. SQL errors of the one-shot runner print "SQLite error: " lines on
// standard output. Texts end at their first NUL, as they do in SQLite.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "core/ClipItem.h"

struct sqlite3;
struct sqlite3_stmt;

namespace core {

class ClipStore {
public:
    // Posted with the store as sender and no user info.
    static constexpr const char* didChangeNotification = "ClipStoreDidChange";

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

    const std::filesystem::path& imagesDirectory() const { return imagesDirectory_; }
    const std::filesystem::path& databaseURL() const { return databaseURL_; }

    // Most live unpinned history clips kept after each insert; 0 or less means no limit.
    int retentionLimit() const;
    void setRetentionLimit(int limit);

    // True only while a remote apply runs. Never waits for a running operation.
    bool isApplyingRemoteChanges() const { return applyingRemote_.load() > 0; }

    // ---- Writes ---------------------------------------------------------------------------

    // Stores a capture. A text clip equal to the head of the history list (pinned first) only
    // moves that clip's creation time to now and yields none, without a notification. Returns
    // none as well when the row could not be written.
    std::optional<ClipItem> insert(const std::string& text, ClipKind kind,
                                   const std::optional<std::string>& sourceApp = std::nullopt,
                                   const std::optional<std::string>& sourceBundleId = std::nullopt,
                                   const std::optional<std::string>& imagePath = std::nullopt,
                                   std::optional<Time> expiresAt = std::nullopt);
    // Returns the new row id, or 0 when the row could not be written (ids start at 1).
    int64_t createSnippet(const std::string& name, const std::string& text,
                          const std::optional<std::string>& keyword = std::nullopt,
                          std::optional<int64_t> folderId = std::nullopt);
    void setPinned(int64_t id, bool pinned);
    void promoteToSnippet(int64_t id, const std::string& name,
                          const std::optional<std::string>& keyword = std::nullopt,
                          std::optional<int64_t> folderId = std::nullopt);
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

private:
    class Operation;
    friend class Operation;

    // The sixteen-column select list every clip query uses, in the row reader's order.
    static const char* const kColumns;

    // One-shot runner: prints "SQLite error: <message>" on standard output on failure.
    bool exec(std::string_view sql);
    // Steps the statement, reading each row as a ClipItem; always finalises it.
    std::vector<ClipItem> rows(sqlite3_stmt* statement);
    void migrate();
    void emptyTrash();
    std::filesystem::path trashPath(int64_t id, const std::string& imagePath) const;

    // The *Locked helpers run inside an Operation.
    // Queues one change notification for the end of the outermost operation.
    void notifyChangeLocked();
    std::vector<ClipItem> fetchHistoryLocked(int limit);
    std::vector<ClipItem> fetchSnippetsLocked();
    std::optional<ClipItem> clipLocked(int64_t id);
    void touchLocked(int64_t id);
    // Marks the clips beyond the limit deleted; returns their image paths for removal.
    std::vector<std::string> enforceRetentionLocked();
    void deleteLocked(int64_t id);
    void restoreImageLocked(int64_t id);

    std::filesystem::path directory_;
    std::filesystem::path imagesDirectory_;
    std::filesystem::path trashDirectory_;
    std::filesystem::path databaseURL_;
    base::Clock& clock_;
    sqlite3* db_ = nullptr;

    mutable std::recursive_mutex mutex_;
    int depth_ = 0;            // nesting of Operation on the owning thread; under mutex_
    std::vector<bool> pendingPosts_;  // notifications (remote or not) for the outermost end
    bool remoteOperation_ = false;    // the outermost operation is a remote apply
    int retentionLimit_ = 10000;
    std::atomic<int> applyingRemote_{0};
};

}  // namespace core
