// ClipStore on the paths every capture, keystroke and edit takes, each beside its plain-SQLite
// floor (a bare prepared statement, prepared once, doing the same work on the same file), over
// a realistic corpus (bench/RealisticCorpus.h: prose, paragraphs, URLs, code, addresses,
// commands, Zipf-distributed words; a few repeated copies, pinned clips and snippets):
//   - insert with the count limit at 10,000 over a store of 10,000 clips (the repeat test, the
//     INSERT with its index trigger, and the pruning of the one clip beyond the limit);
//     target: median under 0.5 ms.
//   - search with limit 200 at 10,000 and 100,000 clips: queries of one, two and three words,
//     one letter (the first keystroke), the common prefix "con", and a curve of single words
//     matching about 100 to 5,000 clips. Each beside two floors: the full-text query returning
//     the same number of rows with all their columns in index order ("rows"), and the bare
//     full-text query returning only their ids ("bare"); and beside the one plain statement
//     that sorts every match ("statement"), whose results the store's search must equal.
//     Target: within 3 times the "rows" floor; median under 2 ms at 100,000 clips. The
//     search and its floor also run in turns in one loop (BM_Search_VersusFloor), so that
//     both meet the same load; a table of those pairs is printed after the runs.
//   - the first search after a pin (nothing kept for searching may need rebuilding then).
//   - a query pasted from a paragraph (600 words) at 100,000 clips; target: under 20 ms.
//   - fetchHistory with limit 50 over 100,000 clips.
//   - a text change of one clip at 100,000 clips (its own index entry replaced), beside the
//     rebuild of the whole full-text index that the change would otherwise cost;
//     target: median under 1 ms.
// Databases are built once per run in a temporary folder with the store's own schema.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "bench/RealisticCorpus.h"
#include "core/ClipStore.h"

namespace fs = std::filesystem;

namespace {

using quorvel::corpus::RealisticCorpus;

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// A data folder holding `count` clips of the realistic corpus, written in one transaction
// through the store's own schema and triggers: one clip a minute or so; of them
// one in 500 copied again later (its creation time moved near the end, out of id order, as a
// newer record from sync does), one in 500 pinned and one in 1,000 a snippet.
fs::path buildStore(int count) {
    char pattern[] = "/tmp/quorvel-bench-XXXXXX";
    const fs::path directory = mkdtemp(pattern);
    { core::ClipStore schema(directory, base::Clock::system()); }
    sqlite3* db = nullptr;
    check(sqlite3_open((directory / "quorvel.db").c_str(), &db), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO clips (text, kind, created_at, source_app, uuid, "
                             "modified_at, pinned, name) VALUES (?, 'text', ?, 'Editor', "
                             "lower(hex(randomblob(16))), ?, ?, ?)",
                             -1, &insert, nullptr),
          db);
    RealisticCorpus corpus(42);
    const double end = base::Clock::system().now() - 3600;
    const double start = end - 60.0 * count;
    double time = start;
    std::vector<int64_t> copiedAgain;
    for (int i = 0; i < count; ++i) {
        const std::string text = corpus.clip();
        time += corpus.uniform(1, 110);
        if (corpus.uniform(0, 499) == 0) copiedAgain.push_back(i + 1);
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, time);
        sqlite3_bind_double(insert, 3, time);
        sqlite3_bind_int(insert, 4, corpus.uniform(0, 499) == 0 ? 1 : 0);
        if (corpus.uniform(0, 999) == 0)
            sqlite3_bind_text(insert, 5, ("snippet " + std::to_string(i)).c_str(), -1,
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 5);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // As the repeat rule does: the creation time moves, the id stays.
    for (int64_t id : copiedAgain) {
        const std::string update = "UPDATE clips SET created_at = " +
                                   std::to_string(end + corpus.uniform(0, 3000) + id * 1e-6) +
                                   " WHERE id = " + std::to_string(id);
        check(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), db);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return directory;
}

// With QUORVEL_BENCH_CACHE set to a folder, each database is built there once and copied into
// this run's temporary folder (the runs change their databases), so that repeated runs skip
// building 110,000 clips.
fs::path cachedStore(int count) {
    const char* cache = std::getenv("QUORVEL_BENCH_CACHE");
    if (!cache || !*cache) return buildStore(count);
    const fs::path pristine = fs::path(cache) / ("clips-" + std::to_string(count));
    if (!fs::exists(pristine / "quorvel.db")) {
        const fs::path built = buildStore(count);
        fs::create_directories(pristine.parent_path());
        fs::rename(built, pristine);
    }
    char pattern[] = "/tmp/quorvel-bench-XXXXXX";
    const fs::path directory = mkdtemp(pattern);
    fs::copy(pristine, directory, fs::copy_options::recursive);
    return directory;
}

struct Folders {
    fs::path small = cachedStore(10000);
    fs::path large = cachedStore(100000);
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
    RealisticCorpus corpus(7);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = corpus.clip();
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
    RealisticCorpus corpus(7);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = corpus.clip();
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

const fs::path& folderOf(int64_t size) {
    return size == 0 ? folders().small : folders().large;
}

int64_t matchCount(sqlite3* db, const std::string& query) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT count(*) FROM clips_fts WHERE clips_fts MATCH ?", -1,
                             &statement, nullptr),
          db);
    const std::string expression = matchExpression(query);
    sqlite3_bind_text(statement, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
    const int64_t n =
        sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return n;
}

// The curve's targets: single whole words matching about this many clips.
constexpr int kCurve[] = {100, 200, 500, 1000, 1500, 2000, 3000, 5000};
constexpr int kShapes = 6;  // then the curve

// What a user types, by shape: a word, two, three (the last one half typed), one letter, the
// common prefix "con", a pasted paragraph of 600 words; then the curve's words, picked from the
// index for the number of clips they match.
std::string searchQuery(int64_t size, int64_t shape) {
    static std::map<std::pair<int64_t, int64_t>, std::string> cache;
    auto& cached = cache[{size, shape}];
    if (!cached.empty()) return cached;
    static const RealisticCorpus corpus;
    switch (shape) {
        case 0:
            return cached = corpus.word(99);
        case 1:
            return cached = corpus.word(98) + " " + corpus.word(115).substr(0, 4);
        case 2:
            return cached = corpus.word(60) + " " + corpus.word(100) + " " +
                            corpus.word(130).substr(0, 3);
        case 3:
            return cached = corpus.word(0).substr(0, 1);
        case 4:
            return cached = "con";
        case 5: {
            RealisticCorpus paste(5);
            std::string text;
            while (std::count(text.begin(), text.end(), ' ') < 599) {
                if (!text.empty()) text += ' ';
                text += paste.sentence(paste.uniform(6, 20));
            }
            return cached = text;
        }
        default:
            break;
    }
    const int target = kCurve[shape - kShapes];
    sqlite3* db = nullptr;
    check(sqlite3_open((folderOf(size) / "quorvel.db").c_str(), &db), db);
    check(sqlite3_exec(db,
                       "CREATE VIRTUAL TABLE temp.vocabulary USING fts5vocab(main, clips_fts, "
                       "'row')",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* candidates = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT term FROM temp.vocabulary WHERE doc BETWEEN ? AND ? AND "
                             "term GLOB '[a-z][a-z][a-z]*' ORDER BY abs(doc - ?) LIMIT 40",
                             -1, &candidates, nullptr),
          db);
    sqlite3_bind_int(candidates, 1, target * 7 / 10);
    sqlite3_bind_int(candidates, 2, target * 13 / 10);
    sqlite3_bind_int(candidates, 3, target);
    std::string best;
    int64_t bestDistance = INT64_MAX;
    while (sqlite3_step(candidates) == SQLITE_ROW) {
        const std::string term = reinterpret_cast<const char*>(sqlite3_column_text(candidates, 0));
        const int64_t distance = std::abs(matchCount(db, term) - target);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = term;
        }
    }
    sqlite3_finalize(candidates);
    sqlite3_close(db);
    return cached = best;
}

void searchArguments(benchmark::internal::Benchmark* benchmark) {
    for (int64_t size : {0, 1}) {
        for (int64_t shape = 0; shape < kShapes + static_cast<int64_t>(std::size(kCurve));
             ++shape) {
            if (shape == 5 && size == 0) continue;  // the pasted paragraph: at 100,000 only
            benchmark->Args({size, shape});
        }
    }
    benchmark->ArgNames({"clips", "shape"});
}

void label(benchmark::State& state, const std::string& query, int64_t matches) {
    const int64_t size = state.range(0);
    state.counters["matches"] = static_cast<double>(matches);
    state.SetLabel(std::string(size == 0 ? "10k " : "100k ") +
                   (query.size() > 24 ? "\"" + query.substr(0, 20) + "...\" (600 words)"
                                      : "\"" + query + "\""));
}

struct SummaryRow {
    int64_t size;
    int64_t shape;
    std::string query;
    int64_t matches;
    double store;
    double floor;
};

// By clips and shape; the last (longest) run of each benchmark stays.
std::map<std::pair<int64_t, int64_t>, SummaryRow>& summary() {
    static std::map<std::pair<int64_t, int64_t>, SummaryRow> rows;
    return rows;
}

// After the runs: one table of the search against its floor (from BM_Search_VersusFloor).
void printSummary() {
    if (summary().empty()) return;
    std::printf(
        "\nSearch, limit 200, beside its \"rows\" floor (medians of alternating runs; target: "
        "within 3x)\n%-6s %-28s %8s %10s %10s %7s\n",
        "clips", "query", "matches", "store ms", "floor ms", "ratio");
    for (const auto& [key, row] : summary()) {
        const std::string kind =
            row.shape < kShapes ? std::string()
                                : " (curve " + std::to_string(kCurve[row.shape - kShapes]) + ")";
        std::string query = row.query.size() > 24 ? row.query.substr(0, 12) + "... (600 words)"
                                                  : "\"" + row.query + "\"" + kind;
        std::printf("%-6s %-28s %8lld %10.2f %10.2f %6.1fx%s\n", row.size == 0 ? "10k" : "100k",
                    query.c_str(), static_cast<long long>(row.matches), row.store / 1000,
                    row.floor / 1000, row.floor > 0 ? row.store / row.floor : 0.0,
                    row.floor > 0 && row.store > 3 * row.floor ? "  over" : "");
    }
}

// The "rows" floor: one full-text statement returning 200 rows with all their columns, in the
// index's order.
const std::string& rowsFloorSql() {
    static const std::string sql = std::string("SELECT ") + kColumns +
                                   " FROM clips_fts f JOIN clips c ON c.id = f.rowid WHERE "
                                   "clips_fts MATCH ? ORDER BY f.rowid DESC LIMIT 200";
    return sql;
}

// Runs `sql`, whose one parameter is the shape's match expression, as the benchmark's loop.
void runMatchStatement(benchmark::State& state, const std::string& sql) {
    Raw raw(folderOf(state.range(0)));
    sqlite3_stmt* statement = raw.prepare(sql.c_str());
    const std::string query = searchQuery(state.range(0), state.range(1));
    const std::string expression = matchExpression(query);
    for (auto _ : state) {
        sqlite3_bind_text(statement, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
        benchmark::DoNotOptimize(raw.drain(statement));
    }
    label(state, query, matchCount(raw.db, query));
}

void BM_Search_Store(benchmark::State& state) {
    core::ClipStore store(folderOf(state.range(0)), base::Clock::system());
    const std::string query = searchQuery(state.range(0), state.range(1));
    size_t found = 0;
    for (auto _ : state) found = store.search(query, 200).size();
    state.counters["results"] = static_cast<double>(found);
    Raw raw(folderOf(state.range(0)));
    label(state, query, matchCount(raw.db, query));
}
BENCHMARK(BM_Search_Store)
    ->Apply(searchArguments)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The store's search and its "rows" floor in turns, in one loop, so that both meet the same
// machine load: the ratio of their medians is what the target is about. Counters in
// microseconds; the time column is the pair's.
void BM_Search_VersusFloor(benchmark::State& state) {
    core::ClipStore store(folderOf(state.range(0)), base::Clock::system());
    Raw raw(folderOf(state.range(0)));
    sqlite3_stmt* floor = raw.prepare(rowsFloorSql().c_str());
    const std::string query = searchQuery(state.range(0), state.range(1));
    const std::string expression = matchExpression(query);
    std::vector<double> storeTimes;
    std::vector<double> floorTimes;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(store.search(query, 200));
        const auto middle = Clock::now();
        sqlite3_bind_text(floor, 1, expression.c_str(), -1, SQLITE_TRANSIENT);
        benchmark::DoNotOptimize(raw.drain(floor));
        const auto end = Clock::now();
        storeTimes.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        floorTimes.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
    }
    auto median = [](std::vector<double>& times) {
        if (times.empty()) return 0.0;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    const double storeMedian = median(storeTimes);
    const double floorMedian = median(floorTimes);
    state.counters["store_us"] = storeMedian;
    state.counters["floor_us"] = floorMedian;
    state.counters["ratio"] = floorMedian > 0 ? storeMedian / floorMedian : 0;
    label(state, query, matchCount(raw.db, query));
    summary()[{state.range(0), state.range(1)}] = {
        state.range(0), state.range(1), query, matchCount(raw.db, query), storeMedian, floorMedian};
}
BENCHMARK(BM_Search_VersusFloor)->Apply(searchArguments)->Unit(benchmark::kMicrosecond);

// The first search after a change other than a capture (a pin, as users make one and then
// type in the palette): nothing kept for the search may need rebuilding then. 100,000 clips,
// the curve's word of about 1,000 matches.
void BM_Search_AfterPin(benchmark::State& state) {
    core::ClipStore store(folders().large, base::Clock::system());
    const std::string query = searchQuery(1, kShapes + 3);
    int64_t id = 50000;
    for (auto _ : state) {
        state.PauseTiming();
        store.setPinned(id, true);
        store.setPinned(id, false);
        id += 7;
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.search(query, 200));
    }
    state.SetLabel("100k \"" + query + "\" after a pin and an unpin");
}
BENCHMARK(BM_Search_AfterPin)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// One full-text statement with the same number of rows and all their columns, in the index's
// order (no sort): the cost of finding and reading the rows a search shows.
void BM_Search_RowsFloor(benchmark::State& state) {
    runMatchStatement(state, rowsFloorSql());
}
BENCHMARK(BM_Search_RowsFloor)
    ->Apply(searchArguments)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The bare full-text query: the ids of as many matches, nothing read from the clips.
void BM_Search_BareFloor(benchmark::State& state) {
    runMatchStatement(
        state, "SELECT rowid FROM clips_fts WHERE clips_fts MATCH ? ORDER BY rowid DESC LIMIT 200");
}
BENCHMARK(BM_Search_BareFloor)
    ->Apply(searchArguments)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The one plain statement whose results the search keeps: every match joined and sorted.
void BM_Search_Statement(benchmark::State& state) {
    const std::string sql =
        std::string("SELECT ") + kColumns +
        " FROM clips_fts f JOIN clips c ON c.id = f.rowid WHERE clips_fts MATCH ? "
        "AND c.deleted = 0 ORDER BY (c.name IS NOT NULL) DESC, c.pinned DESC, "
        "c.created_at DESC LIMIT 200";
    runMatchStatement(state, sql);
}
BENCHMARK(BM_Search_Statement)
    ->Apply(searchArguments)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// A chain of 50,000 pinboards, each the parent of the next (an archive can hold one); the
// walks over it: the path of the deepest, the descendants and the clip count of the top one,
// and moving the top one (its cycle test walks the whole chain). Target: each under 50 ms.
constexpr int kChain = 50000;

const fs::path& chainFolder() {
    static const fs::path folder = [] {
        char pattern[] = "/tmp/quorvel-bench-XXXXXX";
        const fs::path directory = mkdtemp(pattern);
        { core::ClipStore schema(directory, base::Clock::system()); }
        sqlite3* db = nullptr;
        check(sqlite3_open((directory / "quorvel.db").c_str(), &db), db);
        std::string script = "BEGIN;";
        for (int i = 1; i <= kChain; ++i) {
            script += "INSERT INTO folders (id, name, parent_id, uuid, modified_at) VALUES (" +
                      std::to_string(i) + ", 'level " + std::to_string(i) + "', " +
                      (i == 1 ? std::string("NULL") : std::to_string(i - 1)) +
                      ", lower(hex(randomblob(16))), 0);";
            if (i % 10 == 0) {
                script += "INSERT INTO clips (text, created_at, folder_id, uuid) VALUES ('in " +
                          std::to_string(i) + "', 0, " + std::to_string(i) + ", 'u" +
                          std::to_string(i) + "');";
            }
        }
        script += "INSERT INTO folders (id, name, uuid, modified_at) VALUES (" +
                  std::to_string(kChain + 1) + ", 'other', 'other', 0);COMMIT;";
        check(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
        return directory;
    }();
    return folder;
}

void BM_Chain(benchmark::State& state) {
    core::ClipStore store(chainFolder(), base::Clock::system());
    core::ClipFolder deepest;
    for (const auto& folder : store.folders())
        if (folder.id == kChain) deepest = folder;
    int64_t size = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                size = static_cast<int64_t>(store.path(deepest).size());
                break;
            case 1:
                size = static_cast<int64_t>(store.descendantIds(1).size());
                break;
            case 2:
                size = store.subtreeClipCount(1);
                break;
            default:
                size = store.moveFolder(1, kChain + 1) && store.moveFolder(1, std::nullopt);
                break;
        }
    }
    static const char* const names[] = {"path of the deepest", "descendantIds of the top",
                                        "subtreeClipCount of the top",
                                        "moveFolder of the top (twice)"};
    state.SetLabel(std::string(names[state.range(0)]) + ", target under 50 ms");
    state.counters["size"] = static_cast<double>(size);
}
BENCHMARK(BM_Chain)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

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
    RealisticCorpus corpus(9);
    int64_t id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = corpus.clip();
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
    RealisticCorpus corpus(9);
    int64_t id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = corpus.clip();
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

// The 100,000-clip database, copied into `directory` alone (no log of an earlier copy).
void copyLargeDatabase(const fs::path& directory) {
    std::error_code ignored;
    fs::remove(directory / "quorvel.db-wal", ignored);
    fs::remove(directory / "quorvel.db-shm", ignored);
    fs::copy_file(folders().large / "quorvel.db", directory / "quorvel.db",
                  fs::copy_options::overwrite_existing);
}

// The first opening of a database whose full-text index predates the prefix entries: the
// whole index is made anew (once), with the log line and the notice said around it.
void BM_OpenOlderDatabase(benchmark::State& state) {
    char pattern[] = "/tmp/quorvel-bench-XXXXXX";
    const fs::path directory = mkdtemp(pattern);
    bool pending = false;
    for (auto _ : state) {
        state.PauseTiming();
        copyLargeDatabase(directory);
        {
            Raw raw(directory);
            check(sqlite3_exec(raw.db,
                               "DROP TABLE clips_fts; CREATE VIRTUAL TABLE clips_fts USING "
                               "fts5(text, content='clips', content_rowid='id');",
                               nullptr, nullptr, nullptr),
                  raw.db);
        }
        pending = core::ClipStore::indexRebuildPending(directory);
        state.ResumeTiming();
        core::ClipStore store(directory, base::Clock::system());
        benchmark::DoNotOptimize(store.rebuiltIndexAtOpen());
    }
    state.SetLabel(std::string("100k clips, announced beforehand: ") + (pending ? "yes" : "no"));
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}
BENCHMARK(BM_OpenOlderDatabase)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The first opening of a database whose side index predates the order it now keeps: the
// rows out of order are found and the side index is filled anew (once).
void BM_OpenOlderSideIndex(benchmark::State& state) {
    char pattern[] = "/tmp/quorvel-bench-XXXXXX";
    const fs::path directory = mkdtemp(pattern);
    for (auto _ : state) {
        state.PauseTiming();
        copyLargeDatabase(directory);
        {
            Raw raw(directory);
            check(sqlite3_exec(raw.db, "DROP TRIGGER clips_apart_ai;", nullptr, nullptr, nullptr),
                  raw.db);
        }
        state.ResumeTiming();
        core::ClipStore store(directory, base::Clock::system());
    }
    state.SetLabel("100k clips");
    std::error_code ignored;
    fs::remove_all(directory, ignored);
}
BENCHMARK(BM_OpenOlderSideIndex)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
