// ClipStore on the paths every capture, keystroke and edit takes, each beside its plain-SQLite
// floor (a bare prepared statement, prepared once, doing the same work on the same file):
//   - insert with the count limit at 10,000 over a store of 10,000 clips (the repeat test, the
//     INSERT with its index trigger, and the pruning of the one clip beyond the limit);
//     target: median under 0.5 ms.
//   - search with limit 200 over 100,000 clips of realistic text, a one-word and a two-word
//     prefix query (and a single letter, the first keystroke); target: median under 2 ms.
//     The floor is the plain statement that sorts every match by creation time.
//   - fetchHistory with limit 50 over 100,000 clips.
//   - a text change of one clip at 100,000 clips (its own index entry replaced), beside the
//     rebuild of the whole full-text index that the change would otherwise cost;
//     target: median under 1 ms.
// Databases are built once per run in a temporary folder with the store's own schema.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "core/ClipStore.h"

namespace fs = std::filesystem;

namespace {

// A vocabulary of 30,000 words drawn with English letter frequencies, used with a Zipf-like
// law: a few words are everywhere, most are rare, as in copied prose, code and chat.
class TextMaker {
public:
    TextMaker() : random_(42) {
        static const char letters[] = "etaoinshrdlcumwfgypbvkjxqz";
        static const double frequency[] = {12.7, 9.1, 8.2, 7.5, 7.0,  6.7,  6.3, 6.1, 6.0,
                                           4.3,  4.0, 2.8, 2.8, 2.4,  2.4,  2.2, 2.0, 2.0,
                                           1.9,  1.5, 1.0, 0.8, 0.15, 0.15, 0.1, 0.07};
        static const int lengths[] = {2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 9, 10, 11};
        std::discrete_distribution<int> letter(std::begin(frequency), std::end(frequency));
        std::uniform_int_distribution<int> length(0, 14);
        std::set<std::string> seen;
        while (words_.size() < 30000) {
            std::string word;
            for (int n = lengths[length(random_)]; n > 0; --n) word += letters[letter(random_)];
            if (seen.insert(word).second) words_.push_back(word);
        }
        std::vector<double> weights;
        for (size_t i = 0; i < words_.size(); ++i)
            weights.push_back(1.0 / static_cast<double>(i + 1));
        pick_ = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }
    const std::string& word(size_t rank) const { return words_[rank]; }
    std::string text(int words) {
        std::string result;
        for (int i = 0; i < words; ++i) {
            if (i) result += (i % 11 == 0) ? ".\n" : " ";
            result += words_[pick_(random_)];
        }
        return result;
    }

private:
    std::mt19937 random_;
    std::vector<std::string> words_;
    std::discrete_distribution<size_t> pick_;
};

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A data folder holding `count` history clips, written in one transaction through the
// store's own schema and triggers.
fs::path buildStore(int count) {
    char pattern[] = "/tmp/quorvel-bench-XXXXXX";
    const fs::path directory = mkdtemp(pattern);
    { core::ClipStore schema(directory, base::Clock::system()); }
    sqlite3* db = nullptr;
    check(sqlite3_open((directory / "quorvel.db").c_str(), &db), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO clips (text, kind, created_at, source_app, uuid, "
              "modified_at) VALUES (?, 'text', ?, 'Editor', lower(hex(randomblob(16))), ?)",
              -1, &insert, nullptr),
          db);
    TextMaker maker;
    const double start = base::Clock::system().now() - count;
    for (int i = 0; i < count; ++i) {
        const std::string text = maker.text(30);
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, start + i);
        sqlite3_bind_double(insert, 3, start + i);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return directory;
}

struct Folders {
    fs::path small = buildStore(10000);
    fs::path large = buildStore(100000);
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(small, ignored);
        fs::remove_all(large, ignored);
    }
};

Folders& folders() {
    static Folders built;
    return built;
}

// The raw floor's connection to a built folder, with its statements prepared once.
struct Raw {
    explicit Raw(const fs::path& directory) {
        check(sqlite3_open((directory / "quorvel.db").c_str(), &db), db);
        // The store's own connection settings (the file is already in WAL mode).
        check(sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr), db);
    }
    ~Raw() {
        for (auto* statement : statements) sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db);
        statements.push_back(statement);
        return statement;
    }
    // Steps to the end reading every column, as the store's row reader does.
    int64_t drain(sqlite3_stmt* statement) {
        int64_t n = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            }
            ++n;
        }
        sqlite3_reset(statement);
        return n;
    }
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
};

constexpr const char* kColumns =
    "c.id, c.kind, c.text, c.created_at, c.source_app, c.pinned, c.image_path, c.name, c.keyword, "
    "c.folder_id, c.expires_at, c.tags, c.uuid, c.modified_at, c.deleted, c.source_bundle_id";

void BM_Insert_Store(benchmark::State& state) {
    core::ClipStore store(folders().small, base::Clock::system());
    store.setRetentionLimit(10000);
    TextMaker maker;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = maker.text(12);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            store.insert(text, core::ClipKind::text, {.sourceApp = std::string("Editor")}));
    }
}
BENCHMARK(BM_Insert_Store)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Insert_RawFloor(benchmark::State& state) {
    Raw raw(folders().small);
    sqlite3_stmt* head = raw.prepare(
        "SELECT text FROM clips WHERE name IS NULL AND deleted = 0 ORDER BY pinned DESC, "
        "created_at DESC LIMIT 1");
    sqlite3_stmt* insert = raw.prepare(
        "INSERT INTO clips (text, kind, created_at, source_app, uuid, modified_at) VALUES "
        "(?, 'text', ?, 'Editor', lower(hex(randomblob(16))), ?)");
    sqlite3_stmt* prune = raw.prepare(
        "UPDATE clips SET deleted = 1, modified_at = ? WHERE id IN (SELECT id FROM clips WHERE "
        "name IS NULL AND pinned = 0 AND deleted = 0 ORDER BY created_at DESC LIMIT -1 OFFSET "
        "10000)");
    TextMaker maker;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = maker.text(12);
        state.ResumeTiming();
        const double now = base::Clock::system().now();
        raw.drain(head);
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, now);
        sqlite3_bind_double(insert, 3, now);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_double(prune, 1, now);
        sqlite3_step(prune);
        sqlite3_reset(prune);
    }
}
BENCHMARK(BM_Insert_RawFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What a user types: the start of a word found in a few percent of the clips, two such
// starts, or only the first letter (which nearly every clip matches).
std::string searchQuery(int64_t kind) {
    static const TextMaker maker;
    if (kind == 1) return maker.word(40).substr(0, 4);
    if (kind == 2) return maker.word(25).substr(0, 3) + " " + maker.word(90).substr(0, 4);
    return maker.word(0).substr(0, 1);
}

// The store's match expression for a query.
std::string matchExpression(const std::string& query) {
    std::string expression;
    size_t start = 0;
    while (start <= query.size()) {
        size_t space = query.find(' ', start);
        if (space == std::string::npos) space = query.size();
        if (space > start) {
            expression +=
                (expression.empty() ? "\"" : " \"") + query.substr(start, space - start) + "\"*";
        }
        start = space + 1;
    }
    return expression;
}

void BM_Search_Store(benchmark::State& state) {
    core::ClipStore store(folders().large, base::Clock::system());
    const std::string query = searchQuery(state.range(0));
    size_t found = 0;
    for (auto _ : state) found = store.search(query, 200).size();
    state.counters["results"] = static_cast<double>(found);
    state.SetLabel("\"" + query + "\"");
}
BENCHMARK(BM_Search_Store)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_Search_RawFloor(benchmark::State& state) {
    Raw raw(folders().large);
    const std::string sql =
        std::string("SELECT ") + kColumns +
        " FROM clips_fts f JOIN clips c ON c.id = f.rowid WHERE clips_fts MATCH ? "
        "AND c.deleted = 0 ORDER BY (c.name IS NOT NULL) DESC, c.pinned DESC, "
        "c.created_at DESC LIMIT 200";
    sqlite3_stmt* search = raw.prepare(sql.c_str());
    const std::string expression = matchExpression(searchQuery(state.range(0)));
    for (auto _ : state) {
        sqlite3_bind_text(search, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
        benchmark::DoNotOptimize(raw.drain(search));
    }
}
BENCHMARK(BM_Search_RawFloor)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FetchHistory_Store(benchmark::State& state) {
    core::ClipStore store(folders().large, base::Clock::system());
    for (auto _ : state) benchmark::DoNotOptimize(store.fetchHistory(50));
}
BENCHMARK(BM_FetchHistory_Store)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FetchHistory_RawFloor(benchmark::State& state) {
    Raw raw(folders().large);
    const std::string sql =
        std::string("SELECT ") + kColumns +
        " FROM clips c WHERE name IS NULL AND deleted = 0 ORDER BY pinned DESC, "
        "created_at DESC LIMIT 50";
    sqlite3_stmt* history = raw.prepare(sql.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(raw.drain(history));
}
BENCHMARK(BM_FetchHistory_RawFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UpdateText_Store(benchmark::State& state) {
    core::ClipStore store(folders().large, base::Clock::system());
    TextMaker maker;
    int64_t id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = maker.text(30);
        id = id % 100000 + 1;
        state.ResumeTiming();
        store.updateText(id, text);
    }
}
BENCHMARK(BM_UpdateText_Store)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UpdateText_RawFloor(benchmark::State& state) {
    Raw raw(folders().large);
    sqlite3_stmt* remove = raw.prepare(
        "INSERT INTO clips_fts(clips_fts, rowid, text) SELECT 'delete', id, text FROM clips WHERE "
        "id = ?");
    sqlite3_stmt* update = raw.prepare("UPDATE clips SET text = ?, modified_at = ? WHERE id = ?");
    sqlite3_stmt* add =
        raw.prepare("INSERT INTO clips_fts(rowid, text) SELECT id, text FROM clips WHERE id = ?");
    TextMaker maker;
    int64_t id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = maker.text(30);
        id = id % 100000 + 1;
        state.ResumeTiming();
        check(sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr), raw.db);
        sqlite3_bind_int64(remove, 1, id);
        sqlite3_step(remove);
        sqlite3_reset(remove);
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(update, 2, base::Clock::system().now());
        sqlite3_bind_int64(update, 3, id);
        sqlite3_step(update);
        sqlite3_reset(update);
        sqlite3_bind_int64(add, 1, id);
        sqlite3_step(add);
        sqlite3_reset(add);
        check(sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr), raw.db);
    }
}
BENCHMARK(BM_UpdateText_RawFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What every text change cost when it rebuilt the whole index.
void BM_FullIndexRebuild(benchmark::State& state) {
    Raw raw(folders().large);
    for (auto _ : state) {
        check(sqlite3_exec(raw.db, "INSERT INTO clips_fts(clips_fts) VALUES ('rebuild');", nullptr,
                           nullptr, nullptr),
              raw.db);
    }
}
BENCHMARK(BM_FullIndexRebuild)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
