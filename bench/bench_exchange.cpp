// The stowbox archive on a store of 10,000 clips, 200 of them images (64 KB files), with the
// export and import the settings form runs. Floors (each runs off the main thread, once per
// user action, so the figure is how long the HUD line takes to come):
//   - export of everything, manifest and images written and zipped: under 1 s.
//   - import of that zip into an empty store (unzip, 10,000 inserts with their notifications,
//     200 image copies): under 3 s.
//   - import of the same zip again (every clip already present): under 0.5 s.
//   - import of 10,000 pinboards listed child first in one parent chain: under 1 s (the
//     naive pass loop needs one pass per level, 50 million record visits here).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/Clock.h"
#include "core/ClipStore.h"
#include "core/StowboxArchive.h"
#include "core/ZipPackage.h"

namespace {

namespace fs = std::filesystem;
using core::StowboxArchive;

constexpr int kClips = 10'000;
constexpr int kImages = 200;

fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

struct Fixture {
    fs::path root = makeTempDir();
    base::SystemClock clock;
    std::unique_ptr<core::ClipStore> source;
    fs::path zip = root / "export.quorvel";

    Fixture() {
        source = std::make_unique<core::ClipStore>(root / "source", clock);
        source->setRetentionLimit(0);
        std::mt19937 random(7);
        std::string image(64 * 1024, '\0');
        const core::ClipFolder board = source->folder("Work/Projects");
        for (int i = 0; i < kClips; ++i) {
            if (i % (kClips / kImages) == 0) {
                for (char& c : image) c = static_cast<char>(random());
                const fs::path file = root / "images" / ("shot-" + std::to_string(i) + ".png");
                fs::create_directories(file.parent_path());
                std::ofstream(file, std::ios::binary) << image;
                source->insert("", core::ClipKind::image,
                               {.sourceApp = "Screenshot", .imagePath = file.string()});
            } else {
                const auto clip = source->insert(
                    "Clip number " + std::to_string(i) + " with some ordinary words of text",
                    core::ClipKind::text,
                    {.sourceApp = "Editor", .sourceBundleId = "org.example.editor"});
                if (clip && i % 50 == 1) source->setFolder(clip->id, board.id);
            }
        }
        if (!exportZip()) std::abort();
    }
    ~Fixture() {
        source.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    bool exportZip() {
        const fs::path folder = root / "export-run";
        fs::remove_all(folder);
        const auto summary = StowboxArchive::exportArchive(
            *source, StowboxArchive::Scope::everything, folder, clock);
        const bool ok = summary && core::zip::pack(folder, zip).ok();
        fs::remove_all(folder);
        return ok;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_ExportEverything(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!f.exportZip()) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_ExportEverything)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

StowboxArchive::ImportSummary importInto(Fixture& f, core::ClipStore& store) {
    const fs::path folder = f.root / "import-run";
    fs::remove_all(folder);
    StowboxArchive::ImportSummary summary;
    if (core::zip::unpack(f.zip, folder)) {
        if (auto imported = StowboxArchive::importArchive(folder, store, f.clock))
            summary = imported.value();
    }
    fs::remove_all(folder);
    return summary;
}

void BM_ImportIntoEmptyStore(benchmark::State& state) {
    Fixture& f = fixture();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = f.root / ("target-" + std::to_string(run++));
        auto store = std::make_unique<core::ClipStore>(dir, f.clock);
        store->setRetentionLimit(0);
        state.ResumeTiming();
        const auto summary = importInto(f, *store);
        state.PauseTiming();
        if (summary.clipsAdded != kClips || summary.imagesCopied != kImages)
            state.SkipWithError("import incomplete");
        store.reset();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportIntoEmptyStore)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ImportAgainAllPresent(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path dir = f.root / "again";
    core::ClipStore store(dir, f.clock);
    store.setRetentionLimit(0);
    importInto(f, store);
    for (auto _ : state) {
        const auto summary = importInto(f, store);
        if (summary.clipsSkipped != kClips) state.SkipWithError("unexpected summary");
    }
}
BENCHMARK(BM_ImportAgainAllPresent)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ImportLongParentChain(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const fs::path root = makeTempDir();
    StowboxArchive::Manifest manifest{"quorvel-export", 1, 0, "everything", {}, {}};
    char uuid[40];
    char parent[40];
    for (int level = depth - 1; level >= 0; --level) {
        std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", level);
        std::snprintf(parent, sizeof parent, "00000000-0000-4000-8000-%012d", level - 1);
        manifest.folders.push_back({uuid, "L" + std::to_string(level),
                                    level > 0 ? std::optional<std::string>(parent) : std::nullopt,
                                    std::nullopt});
    }
    fs::create_directories(root / "archive");
    std::ofstream(root / "archive" / "manifest.json") << StowboxArchive::encodeManifest(manifest);
    base::SystemClock clock;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = root / ("store-" + std::to_string(run++));
        auto store = std::make_unique<core::ClipStore>(dir, clock);
        state.ResumeTiming();
        const auto imported = StowboxArchive::importArchive(root / "archive", *store, clock);
        state.PauseTiming();
        if (!imported || imported.value().foldersAdded != depth) state.SkipWithError("chain");
        store.reset();
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_ImportLongParentChain)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
