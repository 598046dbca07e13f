// The palette model at 100,000 clips (200 snippets, 2,000 tagged, 20 pinboards, a few images,
// files and screen-OCR clips, eight source apps), each beside its floor:
//   - reset(), what every show of the palette runs: under 25 ms;
//   - refresh() after a keystroke in the Clipboard scope: under 10 ms; in a pinboard, tag or
//     kind scope, or with a type filter: under 40 ms;
//   - opening the explorer (its rows read afresh): under 150 ms; each move: under 5 ms;
//   - a refresh of a 10,000-clip paste stack: under 50 ms.
// Beside them the wide store reads that the same steps ran before the store could narrow a
// query itself (search with limit 10,000, fetchHistory(10000), one clip(id) per stacked id).
// The database is built once per run in a temporary folder with the store's own schema.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/palette/PickerModel.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"

namespace fs = std::filesystem;

namespace {

// Words with English letter frequencies under a Zipf-like law, as in the store's benchmark.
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
        for (size_t i = 0; i < words_.size(); ++i) weights.push_back(1.0 / double(i + 1));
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
    std::mt19937& random() { return random_; }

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

constexpr int kClips = 100000;
constexpr int kSnippets = 200;
constexpr int kTagged = 2000;
constexpr int kPinboards = 20;

struct Data {
    fs::path directory;
    int64_t bigBoard = 0;  // a top-level pinboard with three below it
    std::string tag = "tag3";

    Data() {
        char pattern[] = "/tmp/quorvel-bench-palette-XXXXXX";
        directory = mkdtemp(pattern);
        {
            core::ClipStore schema(directory, base::Clock::system());
            for (int i = 0; i < kPinboards; ++i) {
                const std::string name =
                    i % 4 == 0 ? "Board " + std::to_string(i)
                               : "Board " + std::to_string(i - i % 4) + "/Sub " + std::to_string(i);
                schema.folder(name);
            }
            bigBoard = schema.folder("Board 0").id;
        }
        sqlite3* db = nullptr;
        check(sqlite3_open((directory / "quorvel.db").c_str(), &db), db);
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(db,
                                 "INSERT INTO clips (text, kind, created_at, source_app, "
                                 "image_path, name, folder_id, tags, uuid, modified_at) VALUES "
                                 "(?, ?, ?, ?, ?, ?, ?, ?, lower(hex(randomblob(16))), ?)",
                                 -1, &insert, nullptr),
              db);
        TextMaker maker;
        static const char* apps[] = {"Editor", "Browser", "Terminal", "Mail",
                                     "Chat",   "Notes",   "Files",    "Screenshot"};
        const double start = base::Clock::system().now() - kClips - kSnippets;
        for (int i = 0; i < kClips + kSnippets; ++i) {
            const bool snippet = i >= kClips;
            std::string text = maker.text(snippet ? 8 : 30);
            const char* kind = "text";
            std::optional<std::string> image;
            if (!snippet && i % 50 == 7) {
                kind = "image";
                image = "/data/images/clip-" + std::to_string(i) + (i % 100 == 7 ? ".gif" : ".png");
            } else if (!snippet && i % 50 == 13) {
                kind = "file";
                text = "/home/user/" + maker.word(i % 300) + ".txt";
            } else if (!snippet && i % 50 == 21) {
                kind = "ocr";
                image = "/data/images/ocr-" + std::to_string(i) + ".png";
            } else if (!snippet && i % 20 == 3) {
                text = "https://example.com/" + maker.word(i % 500) + " " + text;
            }
            sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, kind, -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, start + i);
            sqlite3_bind_text(insert, 4, apps[i % 8], -1, SQLITE_STATIC);
            if (image)
                sqlite3_bind_text(insert, 5, image->c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, 5);
            const std::string name = "snippet " + std::to_string(i);
            if (snippet)
                sqlite3_bind_text(insert, 6, name.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, 6);
            // One clip in 40 in a pinboard (2,500 clips), spread over the twenty.
            if (i % 40 == 1 || (snippet && i % 3 == 0))
                sqlite3_bind_int64(insert, 7, 1 + (i / 40) % kPinboards);
            else
                sqlite3_bind_null(insert, 7);
            const std::string tags = "tag" + std::to_string(i % 17) + ",work";
            if (i % (kClips / kTagged) == 5)
                sqlite3_bind_text(insert, 8, tags.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, 8);
            sqlite3_bind_double(insert, 9, start + i);
            check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
    }
    ~Data() {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

Data& data() {
    static Data built;
    return built;
}

// The model with its collaborators over the built store; `stacked` ids on the paste stack.
struct Palette {
    base::FakeClock clock;
    platform::fake::FakeScheduler scheduler{&clock};
    core::ClipStore store{data().directory, clock};
    fs::path defaultsFile = data().directory / "defaults.json";
    base::DefaultsStore defaults{defaultsFile};
    platform::fake::FakePasteboard pasteboard{1};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    app::PasteService paste{pasteboard, keys, workspace, scheduler};
    std::unique_ptr<app::StackManager> stack;
    std::unique_ptr<app::PickerModel> model;

    // `spread`: every ninth clip of the whole history; otherwise the newest ones.
    explicit Palette(int stacked = 0, bool spread = true) {
        std::vector<std::string> ids;
        for (int i = 0; i < stacked; ++i)
            ids.push_back(std::to_string(spread ? 1 + i * 9 : kClips - i));
        defaults.set(app::StackManager::kDefaultsKey, ids);
        stack = std::make_unique<app::StackManager>(defaults, store, paste);
        store.setRetentionLimit(0);
        model = std::make_unique<app::PickerModel>(store, *stack, defaults, workspace, scheduler,
                                                   clock, scheduler.executor());
        model->reset();
    }
};

void BM_Reset(benchmark::State& state) {
    Palette palette;
    for (auto _ : state) palette.model->reset();
}
BENCHMARK(BM_Reset)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// One keystroke: the search text changes and the cards are computed again.
enum Scope { clipboard, pinboard, tag, kindText, kindImage, app };
const char* const kQueries[] = {"e", "ta", "the", "zq"};

void keystroke(benchmark::State& state, Scope scope, std::optional<app::ContentType> type) {
    Palette palette;
    auto& model = *palette.model;
    model.setTypeFilter(type);
    switch (scope) {
        case clipboard:
            break;
        case pinboard:
            for (const auto& f : model.catalog())
                if (f.which() == app::PickerFilter::Case::folder &&
                    f.folderValue().id == data().bigBoard)
                    model.setFilter(f);
            break;
        case tag:
            model.setFilter(app::PickerFilter::tag(data().tag));
            break;
        case kindText:
            model.setFilter(app::PickerFilter::kind(core::ClipKind::text));
            break;
        case kindImage:
            model.setFilter(app::PickerFilter::kind(core::ClipKind::image));
            break;
        case app:
            model.setFilter(app::PickerFilter::app("Browser"));
            break;
    }
    const std::string query = kQueries[state.range(0)];
    for (auto _ : state) {
        model.setSearchText(query);
        benchmark::DoNotOptimize(model.items().size());
    }
    state.SetLabel("\"" + query + "\" " + std::to_string(model.items().size()) + " cards");
}

#define KEYSTROKE(name, scope, type)                    \
    void BM_Keystroke_##name(benchmark::State& state) { \
        keystroke(state, scope, type);                  \
    }                                                   \
    BENCHMARK(BM_Keystroke_##name)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)

KEYSTROKE(Clipboard, clipboard, std::nullopt);
KEYSTROKE(ClipboardLinks, clipboard, app::ContentType::link);
KEYSTROKE(Pinboard, pinboard, std::nullopt);
KEYSTROKE(PinboardText, pinboard, app::ContentType::text);
KEYSTROKE(Tag, tag, std::nullopt);
KEYSTROKE(KindText, kindText, std::nullopt);
KEYSTROKE(KindImage, kindImage, std::nullopt);
KEYSTROKE(App, app, std::nullopt);
KEYSTROKE(AppGif, app, app::ContentType::gif);

// The empty search with a type filter: the history read up to 10,000 deep.
void BM_TypeFilterEmptySearch(benchmark::State& state) {
    Palette palette;
    const app::ContentType types[] = {app::ContentType::text, app::ContentType::gif,
                                      app::ContentType::file};
    const auto type = types[state.range(0)];
    for (auto _ : state) palette.model->setTypeFilter(type);
    state.SetLabel(std::to_string(palette.model->items().size()) + " cards");
}
BENCHMARK(BM_TypeFilterEmptySearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_ExplorerOpen(benchmark::State& state) {
    Palette palette;
    for (auto _ : state) {
        palette.model->setExplorerOpen(true);
        benchmark::DoNotOptimize(palette.model->explorerRows().size());
    }
    state.SetLabel(std::to_string(palette.model->explorerRows().size()) + " rows");
}
BENCHMARK(BM_ExplorerOpen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ExplorerMove(benchmark::State& state) {
    Palette palette;
    auto& model = *palette.model;
    model.setExplorerOpen(true);
    int step = 1;
    for (auto _ : state) {
        const int before = model.explorerSelection();
        model.explorerMove(step);
        if (model.explorerSelection() == before) step = -step;
    }
}
BENCHMARK(BM_ExplorerMove)->Unit(benchmark::kMicrosecond);

// Collapse and expand rebuild the rows.
void BM_ExplorerCollapseExpand(benchmark::State& state) {
    Palette palette;
    auto& model = *palette.model;
    model.setExplorerOpen(true);
    model.explorerMove(1);
    for (auto _ : state) {
        model.explorerCollapse();
        benchmark::DoNotOptimize(model.explorerRows().size());
        model.explorerExpand();
        benchmark::DoNotOptimize(model.explorerRows().size());
    }
}
BENCHMARK(BM_ExplorerCollapseExpand)->Unit(benchmark::kMillisecond);

// Spread over the whole history (every page of the table is read) and the newest 10,000.
void BM_StackRefresh(benchmark::State& state) {
    Palette palette(10000, state.range(0) == 0);
    palette.model->setFilter(app::PickerFilter::stack());
    for (auto _ : state) palette.model->refresh();
    state.SetLabel(std::to_string(palette.model->items().size()) + " cards, " +
                   (state.range(0) == 0 ? "spread" : "newest"));
}
BENCHMARK(BM_StackRefresh)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// ---- The wide reads the same steps made before --------------------------------------------

void BM_Before_Search10000(benchmark::State& state) {
    core::ClipStore store(data().directory, base::Clock::system());
    const std::string query = kQueries[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(store.search(query, 10000).size());
    state.SetLabel("\"" + query + "\"");
}
BENCHMARK(BM_Before_Search10000)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Before_FetchHistory10000(benchmark::State& state) {
    core::ClipStore store(data().directory, base::Clock::system());
    for (auto _ : state) benchmark::DoNotOptimize(store.fetchHistory(10000).size());
}
BENCHMARK(BM_Before_FetchHistory10000)->Unit(benchmark::kMillisecond);

// The batch look-up alone, for the same 10,000 spread ids.
void BM_ClipsBatch(benchmark::State& state) {
    core::ClipStore store(data().directory, base::Clock::system());
    std::vector<int64_t> ids;
    for (int i = 0; i < 10000; ++i) ids.push_back(1 + i * 9);
    for (auto _ : state) benchmark::DoNotOptimize(store.clips(ids).size());
}
BENCHMARK(BM_ClipsBatch)->Unit(benchmark::kMillisecond);

void BM_Before_StackByClipLookups(benchmark::State& state) {
    core::ClipStore store(data().directory, base::Clock::system());
    for (auto _ : state) {
        size_t found = 0;
        for (int i = 0; i < 10000; ++i) found += store.clip(1 + i * 9) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Before_StackByClipLookups)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Counts(benchmark::State& state) {
    core::ClipStore store(data().directory, base::Clock::system());
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0:
                benchmark::DoNotOptimize(store.tagCounts().size());
                break;
            case 1:
                benchmark::DoNotOptimize(store.kindCounts().size());
                break;
            case 2:
                benchmark::DoNotOptimize(store.sourceAppCounts(12).size());
                break;
            default:
                benchmark::DoNotOptimize(store.folderClipCounts().size());
                break;
        }
    }
    static const char* names[] = {"tagCounts", "kindCounts", "sourceAppCounts(12)",
                                  "folderClipCounts"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_Counts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
