// The quick panels' latencies, offscreen, against their budgets:
// - caret picker, from the toggle (what the hot key and the double tap call) to its first
//   painted frame, with a field that answers at once: under 50 ms;
// - the same when the focused application never answers and the focus tracker waits out its
//   0.25 s timeout: under 300 ms;
// - pill, from a capture stored in the store to the capsule repainted with it: under 16 ms.
// The store holds 10,000 clips in a temporary folder; the tracker is a stand-in whose answer
// (or silence) is scripted, so the figures are the program's own cost plus the timeout.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include "app/panels/CaretPicker.h"
#include "app/panels/FloatingPill.h"
#include "app/paste/PasteService.h"
#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/x11/QtMainExecutor.h"
#include "platform/x11/QtScheduler.h"

namespace {

// A tracker whose application never answers: each request waits the real tracker's timeout.
class SilentTracker final : public platform::FocusTracker {
public:
    bool start() override { return true; }
    void stop() override {}
    bool isRunning() const override { return true; }
    std::optional<platform::FocusedElement> focused() const override {
        return platform::FocusedElement{false, true, "Editor", 77};
    }
    std::optional<platform::ScreenRect> caretBounds() override { return std::nullopt; }
    std::optional<platform::FocusedTextGeometry> focusedTextGeometry() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return std::nullopt;
    }
};

// Counts paint events of one kind of widget, by object name.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == name_) ++count;
        return false;
    }

private:
    QString name_;
};

struct World {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("quorvel-bench-panels-" + std::to_string(::getpid()));
    base::SystemClock clock;
    std::unique_ptr<core::ClipStore> store;
    std::unique_ptr<base::DefaultsStore> defaults;
    platform::fake::FakeLoginItems loginItems;
    std::unique_ptr<app::AppSettings> settings;
    platform::fake::FakePasteboard pasteboard{1};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    platform::x11::QtScheduler scheduler;
    platform::x11::QtMainExecutor mainExecutor;
    std::unique_ptr<app::PasteService> paste;

    World() {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        store = std::make_unique<core::ClipStore>(folder / "data", clock);
        defaults = std::make_unique<base::DefaultsStore>(folder / "defaults.json");
        settings = std::make_unique<app::AppSettings>(*defaults, *store, loginItems);
        paste = std::make_unique<app::PasteService>(pasteboard, keys, workspace, scheduler);
        workspace.setFrontmost(platform::RunningApp{"Editor", "org.gnome.TextEditor", 77, 1});
        for (int i = 0; i < 10000; ++i)
            store->insert("clip number " + std::to_string(i) + " with some words in it",
                          core::ClipKind::text);
    }
    ~World() {
        paste.reset();
        settings.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

World& world() {
    static World* w = new World();
    return *w;
}

void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void runPicker(benchmark::State& state, platform::FocusTracker& tracker) {
    World& w = world();
    app::CaretPickerController picker(*w.store, *w.paste, tracker, w.workspace, *w.settings);
    picker.pointerLocation = [] { return QPoint(300, 300); };
    PaintCounter paints(QStringLiteral("caretPickerView"));
    for (auto _ : state) {
        const int before = paints.count;
        picker.toggle();
        spinUntil([&] { return paints.count > before; });
        state.PauseTiming();
        picker.toggle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_CaretPickerToFirstFrameAnswering(benchmark::State& state) {
    platform::fake::FakeFocusTracker tracker;
    tracker.start();
    tracker.setFocused(platform::FocusedElement{false, true, "Editor", 77});
    tracker.setSelection(platform::TextRange{12, 0});
    tracker.setRangeBounds({11, 1}, platform::ScreenRectF{400, 300, 7, 16});
    tracker.setElementExtents(platform::ScreenRect{300, 290, 400, 30});
    runPicker(state, tracker);
}
BENCHMARK(BM_CaretPickerToFirstFrameAnswering)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaretPickerToFirstFrameSilentApp(benchmark::State& state) {
    SilentTracker tracker;
    runPicker(state, tracker);
}
BENCHMARK(BM_CaretPickerToFirstFrameSilentApp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void BM_PillCaptureToRepaint(benchmark::State& state) {
    World& w = world();
    app::FloatingPillController pill(*w.store, *w.paste, *w.settings, w.mainExecutor);
    pill.show();
    PaintCounter paints(QStringLiteral("pillView"));
    spinUntil([&] { return paints.count > 0; });
    // Google Benchmark runs this more than once: each capture's text must be new, or the store
    // only refreshes the repeated one.
    static int n = 0;
    for (auto _ : state) {
        const int before = paints.count;
        w.store->insert("a fresh capture " + std::to_string(++n), core::ClipKind::text);
        spinUntil([&] { return paints.count > before; });
    }
    pill.hide();
}
BENCHMARK(BM_PillCaptureToRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QUORVEL_REDUCE_MOTION", "1", 1);
    auto* application = new QApplication(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete &world();
    delete application;
    return 0;
}
