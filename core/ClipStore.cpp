#include "core/ClipStore.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStoreStatement.h"

namespace fs = std::filesystem;

namespace core {

namespace detail {

std::string storedText(std::string_view text) {
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (base::text::isValidUtf8(text)) return std::string(text);
    return base::text::repairUtf8(text);
}

std::optional<std::string> Statement::text(int column) const {
    const unsigned char* value = sqlite3_column_text(statement_, column);
    if (!value) return std::nullopt;
    // strlen semantics on purpose: a column text ends at its first NUL byte.
    std::string_view view(reinterpret_cast<const char*>(value));
    if (base::text::isValidUtf8(view)) return std::string(view);
    return base::text::repairUtf8(view);
}

}  // namespace detail

using detail::Savepoint;
using detail::sqlNumber;
using detail::Statement;

const char* const ClipStore::kColumns =
    "id, kind, text, created_at, source_app, pinned, image_path, name, keyword, folder_id, "
    "expires_at, tags, uuid, modified_at, deleted, source_bundle_id";

ClipStore::Operation::Operation(ClipStore& store, Origin origin)
    : store_(store), lock_(store.mutex_) {
    if (store_.depth_++ == 0) store_.remoteOperation_ = origin == Origin::remote;
    if (origin == Origin::remote) {
        store_.applyingRemote_.fetch_add(1);
        marked_ = true;
    }
}

ClipStore::Operation::~Operation() {
    std::vector<bool> posts;
    if (--store_.depth_ == 0) {
        posts.swap(store_.pendingPosts_);
        store_.remoteOperation_ = false;
    }
    lock_.unlock();
    for (bool remote : posts) {
        base::UserInfo info;
        info["remote"] = remote;
        base::NotificationCenter::defaultCenter().post(didChangeNotification, &store_,
                                                       std::move(info));
    }
    // Cleared only once the notifications are delivered, so that every observer of a remote
    // apply's notification still reads the flag as set.
    if (marked_) store_.applyingRemote_.fetch_sub(1);
}

namespace {

// Creates one folder level with mode 0700 (the data folder holds every copied text).
void makePrivateDirectory(const fs::path& path) {
    ::mkdir(path.c_str(), 0700);
}

void removeFile(const std::optional<std::string>& path) {
    if (!path || path->empty()) return;
    std::error_code ignored;
    fs::remove(*path, ignored);
}

// rename(2) where it can; across file systems a copy and a removal.
bool moveFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return true;
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) return false;
    fs::remove(from, error);
    return true;
}

std::string joinTags(const std::vector<std::string>& tags) {
    std::string joined;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (i) joined += ',';
        joined += tags[i];
    }
    return joined;
}

// The deleted rows that still hold something of what was copied.
constexpr const char* kUnscrubbed =
    "text <> '' OR name IS NOT NULL OR keyword IS NOT NULL OR tags IS NOT NULL OR "
    "source_app IS NOT NULL OR source_bundle_id IS NOT NULL OR image_path IS NOT NULL";

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// Whether the schema has the table, trigger or index `name` of `type`.
bool schemaHas(sqlite3* db, const char* type, const char* name) {
    Statement probe(db, "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?");
    probe.bind(1, std::string_view(type));
    probe.bind(2, std::string_view(name));
    return probe.step() == SQLITE_ROW;
}

// Whether the full-text table exists but was made before it kept the prefixes of its words
// (so that opening the store makes it anew); nothing without the table.
std::optional<bool> indexLacksPrefixes(sqlite3* db) {
    Statement probe(db,
                    "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'clips_fts'");
    if (probe.step() != SQLITE_ROW) return std::nullopt;
    const auto sql = probe.text(0);
    return !sql || sql->find("prefix") == std::string::npos;
}

}  // namespace

// Runs a statement whose failure is expected and harmless (a column that already exists).
static void plain(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

ClipStore& ClipStore::shared() {
    // Created once, thread-safely, and never destroyed: observers and other singletons may
    // still reach it while the process exits.
    static ClipStore* store = new ClipStore(defaultDirectory(), base::Clock::system());
    return *store;
}

fs::path ClipStore::defaultDirectory() {
    const char* dir = std::getenv("QUORVEL_DATA_DIR");
    if (dir && *dir) {
        std::error_code error;
        fs::path absolute = fs::absolute(dir, error);
        return error ? fs::path(dir) : absolute;
    }
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "Quorvel";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".local" / "share" / "Quorvel";
}

ClipStore::ClipStore(const fs::path& directory, base::Clock& clock)
    : directory_(directory), clock_(clock) {
    imagesDirectory_ = directory_ / "images";
    trashDirectory_ = imagesDirectory_ / ".trash";
    databaseURL_ = directory_ / "quorvel.db";

    std::error_code ignored;
    if (directory_.has_parent_path()) fs::create_directories(directory_.parent_path(), ignored);
    makePrivateDirectory(directory_);
    makePrivateDirectory(imagesDirectory_);
    makePrivateDirectory(trashDirectory_);

    if (sqlite3_open(databaseURL_.c_str(), &db_) != SQLITE_OK) {
        const std::string message = "Unable to open database at " + databaseURL_.string();
        std::fputs((message + "\n").c_str(), stderr);
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    // A second connection on the same folder (another instance, the self-test, a script)
    // holds the write lock for moments: a write waits for it instead of failing.
    sqlite3_busy_timeout(db_, 5000);
    // Freed pages are zeroed, so that removed secrets and replaced texts do not linger in the
    // file.
    exec("PRAGMA secure_delete = ON;");
    if (const auto problem = writeProblem()) {
        // A folder the program cannot write to would otherwise look like an empty history
        // with every change failing in silence. Nothing is changed in it: no migration, no
        // clean-up of files.
        openProblem_ = "Quorvel cannot save to its data folder " + directory_.string() + " (" +
                       *problem +
                       "). Your history there is left as it is; nothing new is kept until the "
                       "folder can be written.";
        base::out(*openProblem_);
        openForReadingOnly();
        // Nothing writes to the file now, so an order kept by this version stays good.
        sideIndex_ = sideIndexReady();
        return;
    }
    // Space that deleted texts gave up goes back to the file system at idle (compactAtIdle);
    // this takes effect for a database made now, before its first table.
    plain(db_, "PRAGMA auto_vacuum = INCREMENTAL;");
    // A write-ahead log, synced at checkpoints rather than at every commit: a capture costs
    // about 0.3 ms instead of 2 ms of disk syncs. The database stays consistent through any
    // crash; only a power loss or system crash can take back the last commits, never an
    // application crash.
    exec("PRAGMA journal_mode = WAL;");
    exec("PRAGMA synchronous = NORMAL;");
    // A page cache for the working set of a search at 100,000 clips (the index pages of the
    // history and the full-text lists) instead of the default 2 MB.
    exec("PRAGMA cache_size = -16384;");
    migrate();
    compactionDue_ = loadCompactionDue();
    emptyTrash();
    // Clips deleted in an earlier run are out of reach of any undo now.
    scrubLocked(kUnscrubbed);
    removeOrphanedImages();
}

std::optional<std::string> ClipStore::writeProblem() {
    if (sqlite3_db_readonly(db_, "main") == 1) return std::string("the database file is read-only");
    // A file made and removed again in each folder the store writes to.
    for (const fs::path& folder : {directory_, imagesDirectory_}) {
        const fs::path probe = folder / (".write-probe-" + std::to_string(::getpid()));
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return std::string(std::strerror(errno)) + ": " + folder.string();
        const bool written = ::write(fd, "x", 1) == 1;
        const int error = errno;
        ::close(fd);
        ::unlink(probe.c_str());
        if (!written) return std::string(std::strerror(error)) + ": " + folder.string();
    }
    // And the database itself: a write transaction that changes nothing.
    char* message = nullptr;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, &message) != SQLITE_OK) {
        std::string reason = message ? message : "the database cannot be written";
        sqlite3_free(message);
        plain(db_, "ROLLBACK;");
        return reason;
    }
    return std::nullopt;
}

void ClipStore::openForReadingOnly() {
    // The log's shared-memory file cannot be made in such a folder, so the database is read
    // as it lies in its file, the way read-only media are read.
    auto reads = [this] {
        Statement probe(db_, "SELECT COUNT(*) FROM sqlite_master");
        return probe.step() == SQLITE_ROW;
    };
    if (reads()) return;
    std::string uri = "file:";
    for (const char c : databaseURL_.string()) {
        if (c == '?' || c == '#' || c == '%') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    sqlite3* readOnly = nullptr;
    if (sqlite3_open_v2((uri + "?immutable=1").c_str(), &readOnly,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        finalizeKeptStatements();
        sqlite3_close(db_);
        db_ = readOnly;
    } else {
        sqlite3_close(readOnly);
    }
}

bool ClipStore::indexRebuildPending(const fs::path& directory) {
    sqlite3* db = nullptr;
    const fs::path file = directory / "quorvel.db";
    std::error_code error;
    if (!fs::exists(file, error)) return false;
    bool pending = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        Statement clips(db, "SELECT 1 FROM clips LIMIT 1");
        if (clips.step() == SQLITE_ROW) {
            pending = indexLacksPrefixes(db).value_or(true);
        }
    }
    sqlite3_close(db);
    return pending;
}

std::optional<std::string> ClipStore::openProblem() const {
    std::lock_guard lock(mutex_);
    return openProblem_;
}

void ClipStore::removeOrphanedImages() {
    // Image files that no row names: written for a capture whose row never committed, or left
    // by a pruning that ended before its files were removed. Files younger than a minute may
    // belong to a capture on its way in, and are left.
    std::set<std::string> referenced;
    {
        Statement statement(db_, "SELECT image_path FROM clips WHERE image_path IS NOT NULL");
        int rc;
        while ((rc = statement.step()) == SQLITE_ROW) {
            if (const auto path = statement.text(0); path && !path->empty()) {
                std::error_code error;
                const fs::path canonical = fs::weakly_canonical(*path, error);
                referenced.insert((error ? fs::path(*path) : canonical).string());
            }
        }
        if (rc != SQLITE_DONE) return;  // an unreadable database: every file may be needed
    }
    std::error_code error;
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::vector<fs::path> orphans;
    for (fs::directory_iterator it(imagesDirectory_, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError) continue;
        const auto written = it->last_write_time(entryError);
        if (entryError || written > cutoff) continue;
        const fs::path canonical = fs::weakly_canonical(it->path(), entryError);
        if (referenced.count((entryError ? it->path() : canonical).string())) continue;
        orphans.push_back(it->path());
    }
    for (const fs::path& orphan : orphans) fs::remove(orphan, error);
}

ClipStore::~ClipStore() {
    {
        Operation operation(*this);
        scrubPendingLocked();
    }
    finalizeKeptStatements();
    if (db_) sqlite3_close(db_);
}

detail::Statement ClipStore::kept(const std::string& sql) {
    auto& entry = keptStatements_[sql];
    if (!entry) {
        entry = std::make_unique<KeptStatement>();
        if (db_)
            sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &entry->statement, nullptr);
    }
    if (entry->inUse || !entry->statement) return Statement(db_, sql);
    return Statement(entry->statement, &entry->inUse);
}

void ClipStore::finalizeKeptStatements() {
    for (auto& [sql, entry] : keptStatements_) sqlite3_finalize(entry->statement);
    keptStatements_.clear();
}

int ClipStore::retentionLimit() const {
    std::lock_guard lock(mutex_);
    return retentionLimit_;
}

void ClipStore::setRetentionLimit(int limit) {
    std::lock_guard lock(mutex_);
    retentionLimit_ = limit;
}

bool ClipStore::exec(std::string_view sql) {
    if (!db_) return false;
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    if (message) base::out(std::string("SQLite error: ") + message);
    sqlite3_free(message);
    return false;
}

void ClipStore::migrate() {
    exec(
        "CREATE TABLE IF NOT EXISTS clips (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "text TEXT NOT NULL, created_at REAL NOT NULL, source_app TEXT, "
        "pinned INTEGER NOT NULL DEFAULT 0);");

    int version = 0;
    {
        Statement statement(db_, "PRAGMA user_version");
        if (statement.step() == SQLITE_ROW) version = static_cast<int>(statement.integer(0));
    }

    // Each step runs in its own transaction: a step that fails leaves the database and the
    // stored version as they were, the ladder stops there, and the same step runs again at
    // the next start. (Run without a transaction, a half-done step would leave e.g. a filled
    // folders_v4 that makes every later attempt fail.)
    auto step = [this](int from, auto&& body) -> bool {
        if (!exec("BEGIN;")) return false;
        if (body() && exec("PRAGMA user_version = " + std::to_string(from + 1) + ";") &&
            exec("COMMIT;")) {
            return true;
        }
        plain(db_, "ROLLBACK;");
        return false;
    };

    bool ok = true;
    if (ok && version <= 1) {
        ok = step(1, [this] {
            for (const char* column :
                 {"kind TEXT NOT NULL DEFAULT 'text'", "image_path TEXT", "name TEXT",
                  "keyword TEXT", "folder_id INTEGER", "expires_at REAL"}) {
                plain(db_, (std::string("ALTER TABLE clips ADD COLUMN ") + column).c_str());
            }
            return exec(
                "CREATE TABLE IF NOT EXISTS folders (id INTEGER PRIMARY KEY "
                "AUTOINCREMENT, name TEXT NOT NULL UNIQUE);");
        });
    }
    if (ok && version <= 2) {
        ok = step(2, [this] {
            plain(db_, "ALTER TABLE clips ADD COLUMN tags TEXT");
            return true;
        });
    }
    if (ok && version <= 3) {
        ok = step(3, [this] {
            return exec(
                "CREATE TABLE IF NOT EXISTS folders_v4 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                "name TEXT NOT NULL, parent_id INTEGER);"
                "INSERT INTO folders_v4 (id, name) SELECT id, name FROM folders;"
                "DROP TABLE folders;"
                "ALTER TABLE folders_v4 RENAME TO folders;");
        });
    }
    if (ok && version <= 4) {
        ok = step(4, [this] {
            plain(db_, "ALTER TABLE clips ADD COLUMN uuid TEXT");
            plain(db_, "ALTER TABLE clips ADD COLUMN modified_at REAL");
            plain(db_, "ALTER TABLE clips ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0");
            plain(db_, "ALTER TABLE folders ADD COLUMN uuid TEXT");
            return exec(
                "UPDATE clips SET uuid = lower(hex(randomblob(16))) WHERE uuid IS NULL;"
                "UPDATE clips SET modified_at = created_at WHERE modified_at IS NULL;"
                "UPDATE folders SET uuid = lower(hex(randomblob(16))) WHERE uuid IS NULL;");
        });
    }
    if (ok && version <= 5) {
        ok = step(5, [this] {
            plain(db_, "ALTER TABLE folders ADD COLUMN modified_at REAL");
            plain(db_, "ALTER TABLE folders ADD COLUMN deleted INTEGER NOT NULL DEFAULT 0");
            // The migration time in whole seconds, from the store's clock.
            const auto seconds = static_cast<int64_t>(clock_.now());
            return exec(
                "UPDATE folders SET modified_at = " + sqlNumber(seconds) +
                " WHERE modified_at IS NULL;"
                "CREATE TABLE IF NOT EXISTS sync_meta (uuid TEXT PRIMARY KEY, record BLOB);");
        });
    }
    if (ok && version <= 6) {
        ok = step(6, [this] {
            plain(db_, "ALTER TABLE clips ADD COLUMN source_bundle_id TEXT");
            plain(db_, "ALTER TABLE folders ADD COLUMN color TEXT");
            return true;
        });
    }

    // The full-text part runs at every start, whatever the ladder did.
    //
    // The index also keeps the prefixes of one to three characters of every word: a search
    // runs at every keystroke, and its first letters are prefixes that most words share,
    // which without these entries means merging the lists of thousands of words (80 ms at
    // 100,000 clips against 1 ms). A table made before it had them is made again, once.
    const bool hadIndex = !indexLacksPrefixes(db_).value_or(true);
    if (!hadIndex) plain(db_, "DROP TABLE IF EXISTS clips_fts;");
    exec(
        "CREATE VIRTUAL TABLE IF NOT EXISTS clips_fts USING fts5(text, content='clips', "
        "content_rowid='id', prefix='1 2 3');");
    if (!hadIndex) {
        // Seconds at 100,000 clips, once: said so rather than a silent stall at start.
        int64_t clips = 0;
        {
            Statement count(db_, "SELECT COUNT(*) FROM clips");
            if (count.step() == SQLITE_ROW) clips = count.integer(0);
        }
        if (clips > 0) {
            rebuiltIndexAtOpen_ = true;
            base::logf("Updating the search index of {} clips", clips);
        }
        const auto start = std::chrono::steady_clock::now();
        exec("INSERT INTO clips_fts(clips_fts) VALUES ('rebuild');");
        if (clips > 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            base::logf("Search index updated in {} ms", elapsed.count());
        }
    }
    exec(
        "CREATE TRIGGER IF NOT EXISTS clips_ai AFTER INSERT ON clips BEGIN "
        "INSERT INTO clips_fts(rowid, text) VALUES (new.id, new.text); END;"
        "CREATE TRIGGER IF NOT EXISTS clips_ad AFTER DELETE ON clips BEGIN "
        "INSERT INTO clips_fts(clips_fts, rowid, text) VALUES ('delete', old.id, old.text); END;");

    // Partial indexes for the lists that every search and capture reads, so that none of them
    // scans the whole table. They need the columns of version 5; on an older schema (a ladder
    // that stopped) they are simply not there yet.
    //   the history order, the count pruning and the search's walk of the history (it
    //   holds every column these read, so they never visit the table's rows);
    plain(db_, "DROP INDEX IF EXISTS clips_history;");
    plain(db_,
          "CREATE INDEX IF NOT EXISTS clips_recent ON clips(pinned, created_at, name, deleted) "
          "WHERE name IS NULL AND deleted = 0;");
    //   the snippet list, in its order;
    plain(db_,
          "CREATE INDEX IF NOT EXISTS clips_snippets ON clips(folder_id, name COLLATE NOCASE) "
          "WHERE name IS NOT NULL AND deleted = 0;");
    //   the snippet names and keywords every search compares with the query, without
    //   reading the snippets' texts;
    plain(db_,
          "CREATE INDEX IF NOT EXISTS clips_snippet_names ON clips(folder_id, name COLLATE "
          "NOCASE, keyword, deleted) WHERE name IS NOT NULL AND deleted = 0;");
    //   the snippets and pinned clips that head the full-text results, and the matching
    //   history clips looked up by id, each with every column the search reads: the columns
    //   added by later versions sit behind the text in a row, so reading them from a long
    //   clip's row means reading its overflow pages (4 microseconds a match at 100,000 clips);
    plain(db_, "DROP INDEX IF EXISTS clips_marked;");
    plain(db_,
          "CREATE INDEX IF NOT EXISTS clips_marked_cover ON clips(created_at, pinned, name, "
          "deleted) WHERE deleted = 0 AND (name IS NOT NULL OR pinned = 1);");
    plain(db_, "DROP INDEX IF EXISTS clips_history_ids;");
    plain(db_,
          "CREATE INDEX IF NOT EXISTS clips_history_times ON clips(id, created_at, name, pinned, "
          "deleted) WHERE name IS NULL AND pinned = 0 AND deleted = 0;");
    //   the tag matches;
    plain(db_,
          "CREATE INDEX IF NOT EXISTS clips_tagged ON clips(created_at) "
          "WHERE tags IS NOT NULL AND deleted = 0;");
    //   the clips a search cannot place by their id. Searches read the history's matches
    //   newest id first and stop after enough of them, which is right only while a newer id
    //   never has an older time. The clips that break that order, and the snippets and
    //   pinned clips (which head the results whatever their age), are kept apart: listed in
    //   `clips_side`, with a small index of their own words that answers for all of them in
    //   one question. Triggers keep both; once in, a row stays until the row is removed.
    sideIndex_ = createSideIndex() && sideIndexReady();
    //   sync and the archive import, which look every record up by uuid.
    plain(db_, "CREATE INDEX IF NOT EXISTS clips_uuid ON clips(uuid);");
    plain(db_, "CREATE INDEX IF NOT EXISTS folders_uuid ON folders(uuid);");
    createQueryIndexes();
}

namespace {

// The rows outside the longest run of the table (in id order) whose creation times never
// decrease: the fewest rows to keep apart so that the others' times follow their ids.
// `rows` are (id, created_at) in id order.
std::vector<int64_t> rowsOutOfOrder(const std::vector<std::pair<int64_t, double>>& rows) {
    // Patience sorting: tails[k] is the row ending the best run of length k + 1 found so far.
    std::vector<size_t> tails;
    std::vector<size_t> previous(rows.size(), SIZE_MAX);
    for (size_t i = 0; i < rows.size(); ++i) {
        const double time = rows[i].second;
        const auto at =
            std::upper_bound(tails.begin(), tails.end(), time,
                             [&](double t, size_t row) { return t < rows[row].second; });
        if (at != tails.begin()) previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> inRun(rows.size(), false);
    for (size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i])
        inRun[i] = true;
    std::vector<int64_t> apart;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!inRun[i]) apart.push_back(rows[i].first);
    return apart;
}

// Neighbours in id order among the rows not kept apart are looked for this far from a row,
// so that a trigger's cost stays bounded however many rows apart lie next to it (a sync that
// brought many older clips at once); a row whose neighbour lies further goes apart itself.
constexpr int kNeighbourWindow = 256;

// The newest row below (or the oldest above) `new.id`, within the window, that is not kept
// apart; `skip` steps further.
std::string orderedNeighbour(const char* column, bool below, int skip = 0) {
    const std::string window = std::to_string(kNeighbourWindow);
    return std::string("(SELECT c.") + column + " FROM clips c WHERE c.id " + (below ? "<" : ">") +
           " new.id AND c.id " + (below ? ">= new.id - " : "<= new.id + ") + window +
           " AND NOT EXISTS (SELECT 1 FROM clips_side s WHERE s.id = c.id) ORDER BY c.id " +
           (below ? "DESC" : "ASC") + " LIMIT 1" +
           (skip ? " OFFSET " + std::to_string(skip) : std::string()) + ")";
}

// Rows beyond the window on that side exist (so a neighbour not found in it is unknown).
std::string beyondWindow(bool below) {
    const std::string window = std::to_string(kNeighbourWindow);
    return below ? "EXISTS (SELECT 1 FROM clips WHERE id < new.id - " + window + ")"
                 : "EXISTS (SELECT 1 FROM clips WHERE id > new.id + " + window + ")";
}

}  // namespace

// The side index's triggers of this version and the indexes a search reads beside it.
bool ClipStore::sideIndexReady() {
    Statement probe(db_,
                    "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name = "
                    "'clips_apart_ai') OR (type = 'index' AND name IN ('clips_marked_cover', "
                    "'clips_history_times'))");
    return probe.step() == SQLITE_ROW && probe.integer(0) == 3;
}

bool ClipStore::createSideIndex() {
    if (schemaHas(db_, "trigger", "clips_apart_ai")) return true;
    // A few rows with later times than a new one (a clip synced with a clock running ahead)
    // go apart themselves, so that the captures after them stay in order; with more of them
    // the new row goes apart.
    constexpr int kFewLater = 4;
    const std::string before = orderedNeighbour("created_at", true);
    const std::string after = orderedNeighbour("created_at", false);
    const std::string fewBelow = orderedNeighbour("id", true, kFewLater);
    const std::string fewBelowTime = orderedNeighbour("created_at", true, kFewLater);
    // Out of order with the neighbour below or above: later than it, unknown, or not after it.
    const std::string outBelow =
        "coalesce(" + before + " > new.created_at, " + beyondWindow(true) + ")";
    const std::string outAbove =
        "coalesce(" + after + " < new.created_at, " + beyondWindow(false) + ")";
    if (!exec("SAVEPOINT side_index;")) return false;
    const bool ok = exec(
        // Earlier versions kept only marked and moved rows apart, by other triggers,
        "DROP TRIGGER IF EXISTS clips_side_ai;"
        "DROP TRIGGER IF EXISTS clips_side_au;"
        "DROP TRIGGER IF EXISTS clips_side_ad;"
        // and had no prefix entries, which the first letters typed need.
        "DROP TABLE IF EXISTS clips_side_fts;"
        "CREATE TABLE IF NOT EXISTS clips_side (id INTEGER PRIMARY KEY);"
        "CREATE VIRTUAL TABLE clips_side_fts USING fts5(text, content='', prefix='1 2 3');"
        "DELETE FROM clips_side;"
        // A row put apart brings its words.
        "CREATE TRIGGER clips_apart_join AFTER INSERT ON clips_side BEGIN "
        "INSERT INTO clips_side_fts(rowid, text) SELECT id, text FROM clips WHERE id = new.id; "
        "END;"
        "CREATE TRIGGER clips_apart_ai AFTER INSERT ON clips BEGIN "
        "INSERT OR IGNORE INTO clips_side(id) SELECT new.id WHERE new.name IS NOT NULL OR "
        "new.pinned = 1 OR EXISTS (SELECT 1 FROM clips WHERE id > new.id) OR (" +
        before + " IS NULL AND " + beyondWindow(true) +
        "); "
        "INSERT OR IGNORE INTO clips_side(id) SELECT c.id FROM clips c WHERE " +
        before + " > new.created_at AND coalesce(" + fewBelowTime + " <= new.created_at, NOT " +
        beyondWindow(true) +
        ") AND NOT EXISTS (SELECT 1 FROM clips_side WHERE id = new.id) AND c.id < new.id AND "
        "c.id > coalesce(" +
        fewBelow +
        ", 0) AND c.created_at > new.created_at AND NOT EXISTS (SELECT 1 FROM clips_side s "
        "WHERE s.id = c.id); "
        "INSERT OR IGNORE INTO clips_side(id) SELECT new.id WHERE " +
        before +
        " > new.created_at; END;"
        "CREATE TRIGGER clips_apart_au AFTER UPDATE OF text, name, pinned, created_at ON clips "
        "BEGIN "
        "INSERT INTO clips_side_fts(clips_side_fts, rowid, text) SELECT 'delete', old.id, "
        "old.text WHERE new.text IS NOT old.text AND EXISTS (SELECT 1 FROM clips_side WHERE id "
        "= old.id); "
        "INSERT INTO clips_side_fts(rowid, text) SELECT new.id, new.text WHERE new.text IS NOT "
        "old.text AND EXISTS (SELECT 1 FROM clips_side WHERE id = new.id); "
        "INSERT OR IGNORE INTO clips_side(id) SELECT new.id WHERE new.name IS NOT NULL OR "
        "new.pinned = 1 OR (new.created_at IS NOT old.created_at AND (" +
        outBelow + " OR " + outAbove +
        ")); END;"
        "CREATE TRIGGER clips_apart_ad AFTER DELETE ON clips "
        "WHEN EXISTS (SELECT 1 FROM clips_side WHERE id = old.id) BEGIN "
        "INSERT INTO clips_side_fts(clips_side_fts, rowid, text) VALUES ('delete', old.id, "
        "old.text); DELETE FROM clips_side WHERE id = old.id; END;");
    if (ok && reorderSideLocked() && exec("RELEASE side_index;")) return true;
    plain(db_, "ROLLBACK TO side_index;");
    plain(db_, "RELEASE side_index;");
    return false;
}

// Keeps apart exactly the marked rows and the fewest others that leave the rest in order;
// rows no longer needed apart leave it (with their words). Returns false on failure, with
// the caller's savepoint to roll back.
bool ClipStore::reorderSideLocked() {
    std::vector<std::pair<int64_t, double>> rows;
    {
        Statement unmarked(db_,
                           "SELECT id, created_at FROM clips WHERE name IS NULL AND pinned <> 1 "
                           "ORDER BY id");
        int rc;
        while ((rc = unmarked.step()) == SQLITE_ROW)
            rows.emplace_back(unmarked.integer(0), unmarked.real(1));
        if (rc != SQLITE_DONE) return false;
    }
    std::unordered_set<int64_t> wanted;
    for (int64_t id : rowsOutOfOrder(rows)) wanted.insert(id);
    std::unordered_set<int64_t> present;
    {
        Statement marked(db_, "SELECT id FROM clips WHERE name IS NOT NULL OR pinned = 1");
        int rc;
        while ((rc = marked.step()) == SQLITE_ROW) wanted.insert(marked.integer(0));
        if (rc != SQLITE_DONE) return false;
        Statement side(db_, "SELECT id FROM clips_side");
        while ((rc = side.step()) == SQLITE_ROW) present.insert(side.integer(0));
        if (rc != SQLITE_DONE) return false;
    }
    Statement leave(db_,
                    "INSERT INTO clips_side_fts(clips_side_fts, rowid, text) SELECT 'delete', id, "
                    "text FROM clips WHERE id = ?");
    Statement drop(db_, "DELETE FROM clips_side WHERE id = ?");
    Statement join(db_, "INSERT INTO clips_side(id) VALUES (?)");
    auto runFor = [](Statement& statement, int64_t id) {
        sqlite3_reset(statement.get());
        statement.bind(1, id);
        return statement.run();
    };
    for (int64_t id : present) {
        if (wanted.count(id)) continue;
        if (!runFor(leave, id) || !runFor(drop, id)) return false;
    }
    for (int64_t id : wanted) {
        if (present.count(id)) continue;
        if (!runFor(join, id)) return false;
    }
    return true;
}

// Rows put apart that are neither marked nor needed apart any more, beyond this many more
// than after the last reordering, have the side index reordered at idle.
constexpr int64_t kReorderAfter = 1000;

bool ClipStore::reorderSideAtIdleLocked() {
    if (!sideIndex_) return true;
    Statement count(db_,
                    "SELECT count(*) FROM clips_side s JOIN clips c ON c.id = s.id WHERE c.name "
                    "IS NULL AND c.pinned <> 1");
    if (count.step() != SQLITE_ROW) return false;
    const int64_t unmarked = count.integer(0);
    if (unmarked <= unmarkedApartAfterReorder_ + kReorderAfter) return true;
    Savepoint transaction(db_);
    if (!reorderSideLocked() || !transaction.commit()) return false;
    Statement after(db_,
                    "SELECT count(*) FROM clips_side s JOIN clips c ON c.id = s.id WHERE c.name "
                    "IS NULL AND c.pinned <> 1");
    if (after.step() == SQLITE_ROW) unmarkedApartAfterReorder_ = after.integer(0);
    return true;
}

fs::path ClipStore::trashPath(int64_t id, const std::string& imagePath) const {
    return trashDirectory_ / (std::to_string(id) + "-" + fs::path(imagePath).filename().string());
}

std::vector<ClipStore::TrashedImage> ClipStore::trashImages(
    const std::vector<std::pair<int64_t, std::string>>& images) {
    std::vector<TrashedImage> trashed;
    for (const auto& [id, path] : images) {
        if (path.empty()) continue;
        std::error_code error;
        if (!fs::exists(path, error)) continue;
        const fs::path target = trashPath(id, path);
        if (moveFile(path, target)) trashed.push_back({path, target});
    }
    return trashed;
}

void ClipStore::untrashImages(const std::vector<TrashedImage>& images) {
    for (const auto& image : images) moveFile(image.trashed, image.original);
}

void ClipStore::removeTrashed(const std::vector<TrashedImage>& images) {
    std::error_code ignored;
    for (const auto& image : images) fs::remove(image.trashed, ignored);
}

void ClipStore::emptyTrash() {
    std::error_code error;
    fs::directory_iterator it(trashDirectory_, error);
    if (error) return;
    std::vector<fs::path> entries;
    for (const auto& entry : it) entries.push_back(entry.path());
    for (const fs::path& file : entries) {
        const std::string name = file.filename().string();
        const auto dash = name.find('-');
        int64_t id = 0;
        const auto parsed =
            std::from_chars(name.data(), name.data() + (dash == std::string::npos ? 0 : dash), id);
        if (dash == std::string::npos || parsed.ec != std::errc() ||
            parsed.ptr != name.data() + dash) {
            fs::remove(file, error);
            continue;
        }
        Statement statement(db_,
                            "SELECT deleted, image_path FROM clips WHERE id = " + sqlNumber(id));
        const int rc = statement.step();
        if (rc == SQLITE_ROW && statement.integer(0) != 1) {
            // Live again (restored, or revived by a newer remote record) while its file was
            // still in the trash: put the file back where the row expects it.
            const auto path = statement.text(1);
            if (path && !path->empty() && !fs::exists(*path, error) && moveFile(file, *path))
                continue;
            fs::remove(file, error);
        } else if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            fs::remove(file, error);
        }
        // A failing query (unreadable database) leaves the file: it may still be needed.
    }
}

void ClipStore::notifyChangeLocked() {
    pendingPosts_.push_back(remoteOperation_);
}

// A deleted clip that nothing can bring back keeps what sync and the archive import need to
// recognise it (its uuid, the deleted mark, its times) and nothing of what the user copied:
// its words leave the index first (while the row still holds the text they were indexed
// from), then the text and the fields around it are cleared. secure_delete zeroes what the
// row gave up; the index's older segments still hold the words until compactAtIdle() merges
// them.
bool ClipStore::scrubLocked(const std::string& where) {
    std::vector<int64_t> ids;
    {
        Statement select(db_, "SELECT id FROM clips WHERE deleted = 1 AND (" + where + ")");
        int rc;
        while ((rc = select.step()) == SQLITE_ROW) ids.push_back(select.integer(0));
        if (rc != SQLITE_DONE) return false;
    }
    return scrubIdsLocked(ids);
}

// The statements are kept prepared: the pruning of each capture runs them, and preparing
// them compiles every trigger of the table again.
bool ClipStore::scrubIdsLocked(const std::vector<int64_t>& candidates) {
    if (candidates.empty()) return true;
    const std::string list = detail::jsonIdList(candidates);
    std::vector<int64_t> ids;
    {
        Statement select = kept(
            "SELECT id FROM clips WHERE deleted = 1 AND id IN (SELECT value FROM json_each(?))");
        select.bind(1, std::string_view(list));
        int rc;
        while ((rc = select.step()) == SQLITE_ROW) ids.push_back(select.integer(0));
        if (rc != SQLITE_DONE) return false;
    }
    if (ids.empty()) return true;
    const std::string deleted = detail::jsonIdList(ids);
    auto run = [&](const std::string& sql) {
        Statement statement = kept(sql);
        statement.bind(1, std::string_view(deleted));
        if (statement.run()) return true;
        base::out(std::string("SQLite error: ") + sqlite3_errmsg(db_));
        return false;
    };
    // The row keeps an (empty) entry, as every row of the table has one.
    Savepoint transaction(db_);
    const bool ok =
        run("INSERT INTO clips_fts(clips_fts, rowid, text) SELECT 'delete', id, text FROM clips "
            "WHERE id IN (SELECT value FROM json_each(?))") &&
        run("UPDATE clips SET text = '', name = NULL, keyword = NULL, tags = NULL, source_app = "
            "NULL, source_bundle_id = NULL, image_path = NULL WHERE id IN (SELECT value FROM "
            "json_each(?))") &&
        run("INSERT INTO clips_fts(rowid, text) SELECT id, text FROM clips WHERE id IN (SELECT "
            "value FROM json_each(?))") &&
        kept("INSERT OR REPLACE INTO store_state(key, value) VALUES ('compaction_due', 1)").run() &&
        transaction.commit();
    if (ok) compactionDue_ = true;
    return ok;
}

bool ClipStore::scrubPendingLocked() {
    if (scrubSweepDue_) {
        if (!scrubLocked(kUnscrubbed)) return false;
        scrubSweepDue_ = false;
        pendingScrub_.clear();
    }
    if (pendingScrub_.empty()) return true;
    if (!scrubIdsLocked(pendingScrub_)) return false;
    pendingScrub_.clear();
    return true;
}

// Whether an earlier run cleared rows and quit before compactAtIdle() was done with them: the
// record outlives the run, since merging the index is what removes their words from the file.
// A database that has no record yet may have been left so by a version that kept none.
bool ClipStore::loadCompactionDue() {
    if (!schemaHas(db_, "table", "store_state")) {
        exec(
            "CREATE TABLE IF NOT EXISTS store_state (key TEXT PRIMARY KEY, value INTEGER NOT "
            "NULL) WITHOUT ROWID;");
        return true;
    }
    Statement due(db_, "SELECT 1 FROM store_state WHERE key = 'compaction_due'");
    return due.step() == SQLITE_ROW;
}

bool ClipStore::compactAtIdle() {
    Operation operation(*this);
    // First the texts of the clips pruned since the last call, then the side index's order
    // if many rows went apart since it was last made.
    scrubPendingLocked();
    reorderSideAtIdleLocked();
    if (!compactionDue_) return false;
    // Merging rewrites the index's large segments, so a finished compaction waits an hour
    // before the next begins, whatever was cleared meanwhile.
    const Time now = clock_.now();
    if (!compacting_ && lastCompaction_ && now - *lastCompaction_ < 3600) return false;
    compacting_ = true;
    // One bounded step per call, so that a capture waits at most for one step: the index
    // merges a few hundred pages of its segments (dropping the words of cleared rows once the
    // segments that hold them are merged), until it has no more to merge.
    bool more = false;
    for (const char* table : {"clips_fts", "clips_side_fts"}) {
        if (std::string_view(table) == "clips_side_fts" && !sideIndex_) continue;
        const int64_t start = sqlite3_total_changes64(db_);
        exec(std::string("INSERT INTO ") + table + "(" + table + ", rank) VALUES ('merge', -200);");
        // Fewer than two changes: the merge found nothing left to do.
        if (sqlite3_total_changes64(db_) - start >= 2) more = true;
    }
    if (more) return true;
    // Then the log's copies of the old pages go, and the freed pages leave the file.
    exec("PRAGMA wal_checkpoint(TRUNCATE);");
    exec("PRAGMA incremental_vacuum(2000);");
    Statement freePages(db_, "PRAGMA freelist_count");
    Statement vacuumMode(db_, "PRAGMA auto_vacuum");
    const bool incremental = vacuumMode.step() == SQLITE_ROW && vacuumMode.integer(0) == 2;
    if (incremental && freePages.step() == SQLITE_ROW && freePages.integer(0) > 0) return true;
    exec("DELETE FROM store_state WHERE key = 'compaction_due';");
    exec("PRAGMA wal_checkpoint(TRUNCATE);");
    compacting_ = false;
    compactionDue_ = false;
    lastCompaction_ = now;
    return false;
}

// ---- Writes -------------------------------------------------------------------------------

std::optional<ClipItem> ClipStore::insert(const std::string& text, ClipKind kind,
                                          const InsertOptions& options) {
    const auto& [sourceApp, sourceBundleId, imagePath, expiresAt] = options;
    Operation operation(*this);
    const std::string stored = detail::storedText(text);
    if (kind == ClipKind::text) {
        const auto head = fetchHistoryLocked(1);
        if (!head.empty() && base::text::canonicallyEqual(head.front().text, stored)) {
            Statement refresh = kept("UPDATE clips SET created_at = ? WHERE id = ?");
            refresh.bind(1, clock_.now());
            refresh.bind(2, head.front().id);
            // The refresh leaves the number of history clips as it was.
            const bool countKnown = historyCountKnownLocked();
            refresh.run();
            if (countKnown) historyStamp_ = dataVersionLocked();
            return std::nullopt;
        }
    }

    const Time now = clock_.now();
    const std::string uuid = base::newUuid();
    const bool countKnown = historyCountKnownLocked();
    Savepoint transaction(db_);
    Statement statement = kept(
        "INSERT INTO clips (text, kind, created_at, source_app, image_path, expires_at, uuid, "
        "modified_at, source_bundle_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    statement.bind(1, std::string_view(stored));
    statement.bind(2, rawValue(kind));
    statement.bind(3, now);
    statement.bind(4, sourceApp);
    statement.bind(5, imagePath);
    statement.bind(6, expiresAt);
    statement.bind(7, std::string_view(uuid));
    statement.bind(8, now);
    statement.bind(9, sourceBundleId);
    // The capture wrote its image file for this row; without the row nothing names the file.
    // Only a file inside the images folder is removed.
    // (A structured binding is not captured by name: clang 14, which builds the fuzz targets,
    // does not allow it.)
    auto dropImage = [this, &image = options.imagePath] {
        if (!image || image->empty()) return;
        std::error_code error;
        const fs::path folder = fs::weakly_canonical(imagesDirectory_, error);
        const fs::path file = fs::weakly_canonical(*image, error);
        if (!error && file.parent_path() == folder) fs::remove(file, error);
    };
    // Without a new row there is no id to hand out: returning the connection's last row id
    // would name an earlier clip, which callers would then change.
    if (!statement.run()) {
        dropImage();
        return std::nullopt;
    }
    const int64_t id = sqlite3_last_insert_rowid(db_);
    if (countKnown)
        ++*historyCount_;
    else
        historyCount_.reset();
    std::vector<std::string> prunedImages = enforceRetentionLocked();
    if (!transaction.commit()) {
        historyCount_.reset();
        // What the pending list held may have gone back with the transaction, or been taken
        // off it by a clearing that went back: the next clearing looks at every deleted row.
        scrubSweepDue_ = true;
        dropImage();
        return std::nullopt;
    }
    if (historyCount_) historyStamp_ = dataVersionLocked();
    for (const auto& path : prunedImages) removeFile(path);
    notifyChangeLocked();

    ClipItem item;
    item.id = id;
    item.kind = kind;
    item.text = stored;
    item.createdAt = now;
    item.sourceApp = sourceApp ? std::optional(detail::storedText(*sourceApp)) : std::nullopt;
    item.pinned = false;
    item.imagePath = imagePath ? std::optional(detail::storedText(*imagePath)) : std::nullopt;
    item.expiresAt = expiresAt;
    item.uuid = uuid;
    item.modifiedAt = now;
    item.sourceBundleId =
        sourceBundleId ? std::optional(detail::storedText(*sourceBundleId)) : std::nullopt;
    return item;
}

unsigned ClipStore::dataVersionLocked() {
    unsigned version = 0;
    if (db_) sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return version;
}

bool ClipStore::historyCountKnownLocked() {
    return historyCount_ && historyStamp_ == dataVersionLocked();
}

std::vector<std::string> ClipStore::enforceRetentionLocked() {
    std::vector<std::string> images;
    if (retentionLimit_ < 1) return images;
    // The number of live unpinned history clips is kept from one insert to the next, valid
    // while the database has not changed in between (the pager's data version moves with every
    // commit, ours or another connection's). Then the pruning touches only the clips beyond
    // the limit, the oldest ones, instead of stepping over the newest 10,000 on every insert.
    if (!historyCount_) {
        Statement count(
            db_, "SELECT COUNT(*) FROM clips WHERE name IS NULL AND pinned = 0 AND deleted = 0");
        if (count.step() != SQLITE_ROW) return images;
        historyCount_ = count.integer(0);
    }
    const int64_t excess = *historyCount_ - retentionLimit_;
    if (excess <= 0) return images;
    // Collect the clips beyond the limit first: their image files go too (they were left on
    // disk before, where nothing would ever remove them).
    std::vector<int64_t> ids;
    {
        Statement select = kept(
            "SELECT id, image_path FROM clips WHERE name IS NULL AND pinned = 0 AND deleted = 0 "
            "ORDER BY created_at ASC LIMIT ?");
        select.bind(1, excess);
        while (select.step() == SQLITE_ROW) {
            ids.push_back(select.integer(0));
            if (auto path = select.text(1); path && !path->empty()) images.push_back(*path);
        }
    }
    bool pruned = !ids.empty();
    if (pruned) {
        Statement mark = kept(
            "UPDATE clips SET deleted = 1, modified_at = ? WHERE id IN (SELECT value FROM "
            "json_each(?))");
        mark.bind(1, clock_.now());
        mark.bind(2, std::string_view(detail::jsonIdList(ids)));
        pruned = mark.run();
    }
    if (!pruned) {
        historyCount_.reset();
        return {};
    }
    *historyCount_ -= static_cast<int64_t>(ids.size());
    // The texts of pruned clips are cleared kScrubBatch at a time (a capture pays for the
    // clearing statements, not for their rows), and at the next compactAtIdle() (at most the
    // watcher's ten seconds later) or when the store closes, whichever comes first.
    pendingScrub_.insert(pendingScrub_.end(), ids.begin(), ids.end());
    if (pendingScrub_.size() >= kScrubBatch && scrubIdsLocked(pendingScrub_)) pendingScrub_.clear();
    return images;
}

int64_t ClipStore::createSnippet(const NewSnippet& snippet) {
    const auto& [name, text, keyword, folderId] = snippet;
    Operation operation(*this);
    const Time now = clock_.now();
    const std::string uuid = base::newUuid();
    Statement statement(db_,
                        "INSERT INTO clips (text, kind, created_at, name, keyword, folder_id, "
                        "uuid, modified_at) VALUES (?, 'text', ?, ?, ?, ?, ?, ?)");
    statement.bind(1, std::string_view(text));
    statement.bind(2, now);
    statement.bind(3, std::string_view(name));
    statement.bind(4, nonEmpty(keyword));
    statement.bind(5, folderId);
    statement.bind(6, std::string_view(uuid));
    statement.bind(7, now);
    const bool inserted = statement.run();
    notifyChangeLocked();
    return inserted ? sqlite3_last_insert_rowid(db_) : 0;
}

void ClipStore::touchLocked(int64_t id) {
    exec("UPDATE clips SET modified_at = " + sqlNumber(clock_.now()) +
         " WHERE id = " + sqlNumber(id) + ";");
    notifyChangeLocked();
}

void ClipStore::setPinned(int64_t id, bool pinned) {
    Operation operation(*this);
    exec(std::string("UPDATE clips SET pinned = ") + (pinned ? "1" : "0") +
         " WHERE id = " + sqlNumber(id) + ";");
    touchLocked(id);
}

void ClipStore::promoteToSnippet(int64_t id, const SnippetFields& snippet) {
    const auto& [name, keyword, folderId] = snippet;
    Operation operation(*this);
    Statement statement(db_,
                        "UPDATE clips SET name = ?, keyword = ?, folder_id = ?, "
                        "expires_at = NULL WHERE id = ?");
    statement.bind(1, std::string_view(name));
    statement.bind(2, nonEmpty(keyword));
    statement.bind(3, folderId);
    statement.bind(4, id);
    statement.run();
    touchLocked(id);
}

void ClipStore::setFolder(int64_t id, std::optional<int64_t> folderId) {
    Operation operation(*this);
    exec("UPDATE clips SET folder_id = " + (folderId ? sqlNumber(*folderId) : std::string("NULL")) +
         " WHERE id = " + sqlNumber(id) + ";");
    touchLocked(id);
}

void ClipStore::setTags(int64_t id, const std::vector<std::string>& tags) {
    Operation operation(*this);
    std::vector<std::string> normalised;
    for (const auto& tag : tags) {
        std::string value =
            base::text::toLower(base::text::trimSpacesAndTabs(detail::storedText(tag)));
        if (!value.empty()) normalised.push_back(std::move(value));
    }
    Statement statement(db_, "UPDATE clips SET tags = ? WHERE id = ?");
    if (normalised.empty())
        statement.bindNull(1);
    else
        statement.bind(1, std::string_view(joinTags(normalised)));
    statement.bind(2, id);
    statement.run();
    touchLocked(id);
}

bool ClipStore::replaceTextLocked(int64_t id, const std::string& text) {
    // Only this clip's index entry changes: the old text leaves the index exactly as it is
    // stored, the new one goes in. Rebuilding the whole index instead costs time in
    // proportion to the table (half a second at 100,000 clips) for every text change.
    const std::string where = " WHERE id = " + sqlNumber(id);
    Savepoint transaction(db_);
    if (!exec("INSERT INTO clips_fts(clips_fts, rowid, text) SELECT 'delete', id, text "
              "FROM clips" +
              where + ";")) {
        return false;
    }
    Statement statement(db_, "UPDATE clips SET text = ? WHERE id = ?");
    statement.bind(1, std::string_view(text));
    statement.bind(2, id);
    if (!statement.run()) return false;
    if (!exec("INSERT INTO clips_fts(rowid, text) SELECT id, text FROM clips" + where + ";")) {
        return false;
    }
    return transaction.commit();
}

void ClipStore::updateText(int64_t id, const std::string& text) {
    Operation operation(*this);
    replaceTextLocked(id, text);
    touchLocked(id);
}

bool ClipStore::deleteLocked(int64_t id) {
    if (const auto item = clipLocked(id); item && item->imagePath && !item->imagePath->empty()) {
        // The deletion can still be undone (restore), so the file waits in the trash instead
        // of being destroyed; trash of clips that stay deleted is emptied at the next start.
        std::error_code error;
        if (fs::exists(*item->imagePath, error)) {
            if (!moveFile(*item->imagePath, trashPath(id, *item->imagePath))) {
                removeFile(item->imagePath);
            }
        }
    }
    return exec("UPDATE clips SET deleted = 1, modified_at = " + sqlNumber(clock_.now()) +
                " WHERE id = " + sqlNumber(id) + ";");
}

void ClipStore::deleteClip(int64_t id) {
    Operation operation(*this);
    deleteLocked(id);
    notifyChangeLocked();
}

void ClipStore::restore(int64_t id) {
    Operation operation(*this);
    exec("UPDATE clips SET deleted = 0, modified_at = " + sqlNumber(clock_.now()) +
         " WHERE id = " + sqlNumber(id) + ";");
    restoreImageLocked(id);
    notifyChangeLocked();
}

void ClipStore::restoreImageLocked(int64_t id) {
    const auto item = clipLocked(id);
    if (!item || item->deleted || !item->imagePath || item->imagePath->empty()) return;
    const fs::path trashed = trashPath(id, *item->imagePath);
    std::error_code error;
    if (!fs::exists(trashed, error)) return;
    if (fs::exists(*item->imagePath, error)) {
        fs::remove(trashed, error);
        return;
    }
    moveFile(trashed, *item->imagePath);
}

void ClipStore::enforceAgeRetention(int maxAgeDays) {
    Operation operation(*this);
    if (maxAgeDays <= 0) return;
    const Time cutoff = clock_.now() - static_cast<double>(maxAgeDays) * 86400.0;
    const std::string where =
        " WHERE created_at < " + sqlNumber(cutoff) +
        " AND pinned = 0 AND name IS NULL AND folder_id IS NULL AND deleted = 0";
    Statement select(db_, "SELECT id, image_path FROM clips" + where);
    std::vector<int64_t> ids;
    std::vector<std::pair<int64_t, std::string>> images;
    while (select.step() == SQLITE_ROW) {
        ids.push_back(select.integer(0));
        if (auto path = select.text(1); path && !path->empty())
            images.emplace_back(select.integer(0), *path);
    }
    if (ids.empty()) return;
    // The files wait in the trash until the rows are marked: a failed write (another
    // connection holding the lock, a full disk) puts them back, and a crash in between leaves
    // them where the next start finds them (rows still live: back in place).
    const auto trashed = trashImages(images);
    Savepoint transaction(db_);
    const bool marked =
        exec("UPDATE clips SET deleted = 1, modified_at = " + sqlNumber(clock_.now()) + where +
             ";") &&
        scrubIdsLocked(ids) && transaction.commit();
    if (marked)
        removeTrashed(trashed);
    else
        untrashImages(trashed);
    notifyChangeLocked();
}

void ClipStore::clearUnpinned() {
    Operation operation(*this);
    std::vector<std::pair<int64_t, std::string>> images;
    for (const auto& item : fetchHistoryLocked(100000)) {
        if (!item.pinned && item.imagePath) images.emplace_back(item.id, *item.imagePath);
    }
    // As in the age pruning: the files come back when the rows could not be marked.
    const auto trashed = trashImages(images);
    if (exec("UPDATE clips SET deleted = 1, modified_at = " + sqlNumber(clock_.now()) +
             " WHERE pinned = 0 AND name IS NULL AND deleted = 0;"))
        removeTrashed(trashed);
    else
        untrashImages(trashed);
    notifyChangeLocked();
}

bool ClipStore::sweepExpired() {
    Operation operation(*this);
    // Expired clips are detected secrets. They are never synced or exported, and nothing may
    // bring them back, so they are removed for good: the row, its index entry (through the
    // delete trigger) and the image file, with secure_delete zeroing the freed pages. Rows
    // already marked deleted (by the user, or by pruning) go as well, without a notification,
    // since nothing visible changes.
    Statement select(db_, std::string("SELECT ") + kColumns +
                              " FROM clips WHERE expires_at IS NOT NULL AND expires_at < " +
                              sqlNumber(clock_.now()));
    const auto expired = rows(select.release());
    bool anyLive = false;
    for (const auto& item : expired) {
        removeFile(item.imagePath);
        std::error_code error;
        if (item.imagePath && !item.imagePath->empty()) {
            fs::remove(trashPath(item.id, *item.imagePath), error);
        }
        if (!exec("DELETE FROM clips WHERE id = " + sqlNumber(item.id) + ";")) continue;
        if (!item.deleted) {
            anyLive = true;
            notifyChangeLocked();
        }
    }
    // A deleted row's terms stay in the older index segments (a later delete only masks them)
    // until those segments are merged; merging them now drops the secret's terms from the
    // file. This runs only when something expired.
    if (!expired.empty()) {
        exec("INSERT INTO clips_fts(clips_fts) VALUES ('optimize');");
        if (sideIndex_) exec("INSERT INTO clips_side_fts(clips_side_fts) VALUES ('optimize');");
        // The write-ahead log still holds copies of the pages that held the secret: move them
        // into the database (where secure_delete zeroes what is freed) and empty the log.
        exec("PRAGMA wal_checkpoint(TRUNCATE);");
    }
    return anyLive;
}

}  // namespace core
