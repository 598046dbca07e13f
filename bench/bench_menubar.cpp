// The menu-bar popover under a private Xvfb display, built as the application builds it (one
// MainView inside a Qt::Popup, the SQLite store in a temporary folder). Prints one line per
// figure:
//
//   popover open to first painted frame, 200 rows of a 10,000-clip store    median under 50 ms
//   a keystroke in the search field to the repainted list, 100,000 clips    median under 16 ms
//
// An opening is what the application does at each click on the status item: reload the history
// list with the search text, show the popup; it ends when the list's first paint is done. A
// keystroke is a key press delivered to the search field; it ends when the list it reloads has
// been painted. The store's own share of a keystroke (the same searches without the window) is
// printed beside it.
//
// QUORVEL_BENCH_ONLY_KEYS=1 runs only the keystroke figure, QUORVEL_BENCH_SMALL=1 runs it on
// 10,000 clips, QUORVEL_BENCH_KEEP=1 keeps the data folders in /tmp for a look with sqlite3.

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/capture/ClipboardWatcher.h"
#include "app/capture/SecureInputMonitor.h"
#include "app/cards/CardStyle.h"
#include "app/exchange/FilePicker.h"
#include "app/exchange/SnippetImport.h"
#include "app/menubar/EmptyState.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/MainView.h"
#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/Executor.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace fs = std::filesystem;

namespace {

class NoPicker final : public app::FilePicker {
public:
    void askForSave(const SaveRequest&, SaveHandler answer) override { answer(std::nullopt); }
    void askForOpen(const OpenRequest&, OpenHandler answer) override { answer(std::nullopt); }
};

// `count` history clips of 12 to 30 words, written in one transaction through the store's own
// schema and triggers (inserting through the store would take minutes at 100,000).
void fill(const fs::path& directory, int count) {
    { core::ClipStore schema(directory, base::Clock::system()); }
    sqlite3* db = nullptr;
    sqlite3_open((directory / "quorvel.db").c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO clips (text, kind, created_at, source_app, uuid, modified_at) "
                       "VALUES (?, 'text', ?, 'Editor', lower(hex(randomblob(16))), ?)",
                       -1, &insert, nullptr);
    std::mt19937 random(7);
    std::vector<std::string> words;
    const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
    for (int i = 0; i < 5000; ++i) {
        std::string word;
        for (int n = 2 + static_cast<int>(random() % 8); n > 0; --n)
            word += letters[std::min<unsigned>(random() % 26, random() % 26)];
        words.push_back(word);
    }
    const double start = base::Clock::system().now() - count;
    for (int i = 0; i < count; ++i) {
        std::string text;
        for (int n = 12 + static_cast<int>(random() % 19); n > 0; --n) {
            if (!text.empty()) text += ' ';
            text += words[std::min<unsigned>(random() % words.size(), random() % words.size())];
        }
        sqlite3_bind_text(insert, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 2, start + i);
        sqlite3_bind_double(insert, 3, start + i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Notes when the watched widget has finished a paint: a zero timer queued from inside the paint
// event runs once the paint (and the flush to the window) has returned.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(std::vector<QWidget*> widgets) : widgets_(std::move(widgets)) {
        for (QWidget* widget : widgets_) widget->installEventFilter(this);
    }
    void arm() { done_ = false; }
    bool done() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_ &&
            std::find(widgets_.begin(), widgets_.end(), watched) != widgets_.end()) {
            QTimer::singleShot(0, this, [this] { done_ = true; });
        }
        return false;
    }

private:
    std::vector<QWidget*> widgets_;
    bool done_ = false;
};

bool waitFor(const PaintWatch& watch, int timeoutMs = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (!watch.done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.done();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Popover {
    fs::path directory;
    base::FakeClock clock{base::Clock::system().now(), 1000};
    platform::fake::FakeScheduler scheduler{&clock};
    std::unique_ptr<core::ClipStore> store;
    std::unique_ptr<base::DefaultsStore> defaults;
    platform::fake::FakeLoginItems loginItems;
    std::unique_ptr<app::AppSettings> settings;
    platform::fake::FakePasteboard pasteboard{1};
    platform::fake::FakeWorkspace workspace;
    platform::fake::FakeKeyMonitor keys;
    platform::fake::FakeSecureInputProbe probe;
    platform::fake::FakeKeySender keySender;
    NoPicker picker;
    std::unique_ptr<app::ClipboardWatcher> watcher;
    std::unique_ptr<app::SecureInputMonitor> monitor;
    std::unique_ptr<app::SnippetImport> importer;
    std::unique_ptr<QWidget> popup;
    app::menubar::MainView* view = nullptr;

    explicit Popover(int clips) {
        char pattern[] = "/tmp/quorvel-bench-menubar-XXXXXX";
        directory = mkdtemp(pattern);
        fill(directory / "data", clips);
        store = std::make_unique<core::ClipStore>(directory / "data", clock);
        defaults = std::make_unique<base::DefaultsStore>(directory / "defaults.json");
        settings = std::make_unique<app::AppSettings>(*defaults, *store, loginItems);
        watcher = std::make_unique<app::ClipboardWatcher>(
            app::ClipboardWatcher::Services{pasteboard, workspace, keys, scheduler, *store,
                                            *settings, clock},
            app::ClipboardWatcher::Hooks{});
        monitor = std::make_unique<app::SecureInputMonitor>(probe, scheduler);
        importer = std::make_unique<app::SnippetImport>(*store, picker);
        app::CardStyle::install(store.get(), nullptr, &base::Executor::inlineExecutor());
        popup = std::make_unique<QWidget>(nullptr, Qt::Popup);
        auto* layout = new QVBoxLayout(popup.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new app::menubar::MainView(
            *watcher, *monitor, *settings, 0, [](const core::ClipItem&) {}, *store, keySender,
            *importer, scheduler, nullptr, [] {}, popup.get());
        layout->addWidget(view);
        popup->move(880, 30);
    }
    ~Popover() {
        popup.reset();
        app::CardStyle::install(nullptr, nullptr, nullptr);
        std::error_code ignored;
        if (!std::getenv("QUORVEL_BENCH_KEEP")) fs::remove_all(directory, ignored);
    }
};

void measureOpening() {
    Popover popover(10000);
    QWidget* viewport = popover.view->historyTab()->list()->viewport();
    PaintWatch watch({viewport});
    std::vector<double> samples;
    for (int i = 0; i < 41; ++i) {
        watch.arm();
        const auto start = std::chrono::steady_clock::now();
        popover.watcher->reload(popover.view->searchText().toStdString());
        popover.popup->show();
        if (!waitFor(watch)) {
            std::printf("opening: no paint within 2 s\n");
            return;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (i > 0) samples.push_back(ms);  // the first opening loads fonts and icons
        popover.popup->hide();
        QCoreApplication::processEvents();
    }
    std::printf(
        "popover open to first painted frame, %zu rows of 10,000 clips: median %.1f ms "
        "(target < 50 ms), max %.1f ms\n",
        popover.view->historyTab()->rows().size(), median(samples),
        *std::max_element(samples.begin(), samples.end()));
}

void measureKeystroke() {
    Popover popover(std::getenv("QUORVEL_BENCH_SMALL") ? 10000 : 100000);
    popover.watcher->reload("");
    popover.popup->show();
    QLineEdit* field = popover.view->historyTab()->searchField();
    field->setFocus();
    app::menubar::HistoryTab* tab = popover.view->historyTab();
    // The list, or the empty state when nothing matches: either repaint ends the keystroke.
    PaintWatch watch({tab->list()->viewport(), static_cast<QWidget*>(tab->emptyState())});
    waitFor(watch);
    // Queries people type: words of stored clips, letter by letter, then cleared.
    std::vector<std::string> queries;
    const auto& items = popover.watcher->items();
    for (std::size_t i = 0; i < items.size() && queries.size() < 12; i += 17)
        queries.push_back(items[i].text.substr(0, items[i].text.find(' ')));
    std::vector<double> samples;
    const auto key = [&](auto press) {
        watch.arm();
        const auto start = std::chrono::steady_clock::now();
        press();
        if (!waitFor(watch, 1000)) return;
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    };
    for (int round = 0; round < 3; ++round) {
        for (const std::string& query : queries) {
            for (char c : query) key([&] { QTest::keyClick(field, c); });
            key([&] {
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Backspace);
            });
        }
    }
    std::printf(
        "keystroke to repainted list at 100,000 clips (%zu keys): median %.1f ms "
        "(target < 16 ms), max %.1f ms\n",
        samples.size(), median(samples), *std::max_element(samples.begin(), samples.end()));
    // The store's share: the same searches, without the window.
    std::vector<double> searches;
    std::vector<double> byLength[3];  // 1 letter, 2 letters, 3 or more
    for (int round = 0; round < 3; ++round) {
        for (const std::string& query : queries) {
            for (std::size_t n = 1; n <= query.size(); ++n) {
                const auto start = std::chrono::steady_clock::now();
                const auto found = popover.store->search(query.substr(0, n), 200);
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                searches.push_back(ms);
                byLength[std::min<std::size_t>(n, 3) - 1].push_back(ms);
            }
        }
    }
    std::printf(
        "  of which the store's search(prefix, 200): median %.1f ms, max %.1f ms "
        "(1 letter %.1f, 2 letters %.1f, 3 or more %.1f)\n",
        median(searches), *std::max_element(searches.begin(), searches.end()), median(byLength[0]),
        median(byLength[1]), median(byLength[2]));
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QUORVEL_BENCH_ONLY_KEYS")) {
        testsupport::XvfbDisplay d;
        qputenv("QT_QPA_PLATFORM", "xcb");
        QApplication a(argc, argv);
        measureKeystroke();
        return 0;
    }
    testsupport::XvfbDisplay display;
    if (!display.ok()) {
        std::printf("bench_menubar: no Xvfb display: %s\n", display.error().c_str());
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    measureOpening();
    measureKeystroke();
    return 0;
}
