// The palette's views, offscreen, against their budgets:
//   - the hot key to the first painted frame (show() and one full paint of the panel) with 60
//     cards at 10,000 clips: under 50 ms (also reported at 100,000 clips);
//   - a keystroke in the search field to the repainted strip at 100,000 clips in the Clipboard
//     scope (each keystroke searches): under 16 ms;
//   - scrolling a 10,000-card paste stack: no frame over 16 ms (the slowest frame is reported
//     as the counter max_frame_ms);
//   - card images: bytes held after scrolling past 2,000 image cards, under 64 MB.
// The databases are built once per run in a temporary folder with the store's own schema.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/palette/PickerPanel.h"
#include "app/palette/PickerView.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"

namespace fs = std::filesystem;

namespace {

const char* const kWords[] = {"alpha",  "budget",  "meeting", "release", "window", "paste",
                              "report", "invoice", "travel",  "kernel",  "garden", "coffee",
                              "letter", "summer",  "number",  "orange",  "planet", "silver"};

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        abort();
    }
}

// A store of `clips` text clips (every 25th an image clip when `imagePath` is set).
fs::path buildStore(int clips, const std::string& imagePath = {}) {
    char pattern[] = "/tmp/quorvel-bench-views-XXXXXX";
    const fs::path directory = mkdtemp(pattern);
    { core::ClipStore schema(directory, base::Clock::system()); }
    sqlite3* db = nullptr;
    check(sqlite3_open((directory / "quorvel.db").c_str(), &db), db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO clips (text, kind, created_at, source_app, image_path, "
                             "uuid, modified_at) VALUES (?, ?, ?, 'Editor', ?, "
                             "lower(hex(randomblob(16))), ?)",
                             -1, &insert, nullptr),
          db);
    const double start = base::Clock::system().now() - clips;
    for (int i = 0; i < clips; ++i) {
        std::string text;
        for (int w = 0; w < 24; ++w) text += std::string(kWords[(i * 7 + w * 3) % 18]) + " ";
        text += std::to_string(i);
        const bool image = !imagePath.empty() && i % 25 == 0;
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, image ? "image" : "text", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, start + i);
        if (image)
            sqlite3_bind_text(insert, 4, imagePath.c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 4);
        sqlite3_bind_double(insert, 5, start + i);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return directory;
}

std::map<int, fs::path>& builtStores() {
    static std::map<int, fs::path> built;
    return built;
}

fs::path storeOf(int clips) {
    std::map<int, fs::path>& built = builtStores();
    auto found = built.find(clips);
    if (found == built.end()) found = built.emplace(clips, buildStore(clips)).first;
    return found->second;
}

struct Palette {
    base::FakeClock clock{base::Clock::system().now()};
    platform::fake::FakeScheduler scheduler{&clock};
    core::ClipStore store;
    base::DefaultsStore defaults;
    platform::fake::FakeLoginItems loginItems;
    app::AppSettings settings{defaults, store, loginItems};
    platform::fake::FakePasteboard pasteboard{1};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    app::PasteService paste{pasteboard, keys, workspace, scheduler};
    std::unique_ptr<app::StackManager> stack;
    std::unique_ptr<app::PickerPanelController> controller;

    explicit Palette(const fs::path& directory, std::vector<std::string> stacked = {})
        : store(directory, clock), defaults(directory / "defaults.json") {
        defaults.set(app::StackManager::kDefaultsKey, stacked);
        store.setRetentionLimit(0);
        stack = std::make_unique<app::StackManager>(defaults, store, paste);
        controller =
            std::make_unique<app::PickerPanelController>(app::PickerPanelController::Services{
                store, paste, *stack, settings, defaults, workspace, scheduler, clock,
                scheduler.executor(), nullptr});
        controller->screenFrame = [] { return QRect(0, 0, 1920, 1080); };
    }
    // One full frame of the panel, as the window system would ask for it.
    void paint(QWidget* widget) {
        QImage target(widget->size(), QImage::Format_ARGB32_Premultiplied);
        widget->render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
};

void BM_HotKeyToFirstFrame(benchmark::State& state) {
    Palette palette(storeOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        palette.controller->show();
        palette.paint(palette.controller->view());
        state.PauseTiming();
        palette.controller->close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cards"] = static_cast<double>(palette.controller->model().items().size());
}
BENCHMARK(BM_HotKeyToFirstFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToRepaintedStrip(benchmark::State& state) {
    Palette palette(storeOf(100000));
    palette.controller->show();
    app::PickerModel& model = palette.controller->model();
    const std::vector<std::string> typed = {"b", "bu", "bud", "budg", "budge", "budget"};
    std::size_t i = 0;
    for (auto _ : state) {
        model.setSearchText(typed[i++ % typed.size()]);
        palette.paint(palette.controller->view()->strip());
    }
    palette.controller->close();
}
BENCHMARK(BM_KeystrokeToRepaintedStrip)->Unit(benchmark::kMillisecond);

// The keystroke's two halves apart: the model's search and the strip's paint.
void BM_KeystrokeSearchOnly(benchmark::State& state) {
    Palette palette(storeOf(100000));
    palette.controller->show();
    app::PickerModel& model = palette.controller->model();
    const std::vector<std::string> typed = {"b", "bu", "bud", "budg", "budge", "budget"};
    std::size_t i = 0;
    for (auto _ : state) model.setSearchText(typed[i++ % typed.size()]);
    palette.controller->close();
}
BENCHMARK(BM_KeystrokeSearchOnly)->Unit(benchmark::kMillisecond);

void BM_StripPaintOnly(benchmark::State& state) {
    Palette palette(storeOf(100000));
    palette.controller->show();
    for (auto _ : state) palette.paint(palette.controller->view()->strip());
    palette.controller->close();
}
BENCHMARK(BM_StripPaintOnly)->Unit(benchmark::kMillisecond);

void BM_ScrollStackOf10000(benchmark::State& state) {
    std::vector<std::string> ids;
    for (int i = 1; i <= 10000; ++i) ids.push_back(std::to_string(i));
    Palette palette(storeOf(10000), ids);
    palette.controller->show();
    palette.controller->model().setFilter(app::PickerFilter::stack());
    palette.controller->model().refresh();
    app::CardStrip* strip = palette.controller->view()->strip();
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double next = strip->scrollOffset() + 120;
        strip->setScrollOffset(next >= strip->maxScrollOffset() ? 0 : next);
        palette.paint(strip);
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    state.counters["max_frame_ms"] = slowest;
    state.counters["cards"] = static_cast<double>(palette.controller->model().items().size());
    palette.controller->close();
}
BENCHMARK(BM_ScrollStackOf10000)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_ImageCardsScrolled(benchmark::State& state) {
    char pattern[] = "/tmp/quorvel-bench-photo-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string photo = (folder / "photo.png").string();
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(QString::fromStdString(photo));
    // One file for all: the strip keeps a scaled copy per card, which is what is measured.
    const fs::path directory = buildStore(50000, photo);
    std::vector<std::string> ids;
    for (int i = 1; i <= 50000; i += 25) ids.push_back(std::to_string(i));
    Palette palette(directory, ids);
    palette.controller->show();
    palette.controller->model().setFilter(app::PickerFilter::stack());
    palette.controller->model().refresh();
    app::CardStrip* strip = palette.controller->view()->strip();
    for (auto _ : state) {
        while (strip->scrollOffset() < strip->maxScrollOffset()) {
            strip->setScrollOffset(strip->scrollOffset() + 400);
            palette.paint(strip);
            strip->decodePendingImages();
        }
        strip->setScrollOffset(0);
    }
    state.counters["image_cards"] = static_cast<double>(ids.size());
    state.counters["image_MB"] = static_cast<double>(strip->imageBytes()) / (1024.0 * 1024.0);
    palette.controller->close();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::remove_all(directory, ignored);
}
BENCHMARK(BM_ImageCardsScrolled)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUORVEL_REDUCE_MOTION", "1", 1);
    auto* application = new QApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    for (const auto& [clips, directory] : builtStores()) fs::remove_all(directory, ignored);
    delete application;
    return 0;
}
