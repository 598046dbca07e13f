// Keyword expansion end to end on a private Xvfb display with a window manager: the user's keys
// come from the server's own keyboard device, the expander runs over the real key monitor, key
// sender and workspace, and the text lands in a plain-text editor of another process.
// Measures:
//   BM_CompletingKeyToLastCharacter  from the completing Space of a waiting keyword to the
//                          moment the editor holds the whole 200-character expansion and the
//                          Space typed again after it (the editor stamps each change; counters
//                          median_ms and p95_ms). Floor: the key sender's own time for the same
//                          text (BM_KeySenderAlone); the expander adds its Delete presses, the
//                          pieces of 20 characters and the pauses between its phases.
//   BM_KeySenderAlone      the same 200 characters handed to the key sender in one piece, to
//                          the moment the editor holds them: what the sender's pacing costs
//                          (counter sender_done_median_ms: when the sender's worker finished).
//   BM_TypingAt15CharactersPerSecond  the user types a sentence at 15 characters per second
//                          with a keyword in the middle that expands at once, so the user's
//                          next keys arrive while the expansion is being typed. Counters, summed
//                          over the runs: missing (characters of the user's or of the expansion
//                          that are not in the editor), garbled (characters in the editor that
//                          neither typed) and exact (runs whose editor holds the sentence with
//                          the expansion in place, in order).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "app/expander/KeywordExpander.h"
#include "base/Clock.h"
#include "base/Executor.h"
#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "core/ClipStore.h"
#include "platform/x11/QtMainExecutor.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Workspace.h"
#include "tests/app/support/TextWindow.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::TextWindow;

const std::string kLongKeyword = ";long";
const std::string kSigKeyword = ";sig";
const std::string kSignature = "Best regards, Ann";

std::string longExpansion() {
    // 200 characters: words of Latin letters with some accents and a few CJK characters.
    const std::string words[] = {"quick", "brown", "fox", "jumps", "över",
                                 "the",   "lazy",  "dog", "東京",  "café"};
    std::string text;
    for (std::size_t i = 0; base::text::graphemeCount(text) < 200; ++i) {
        if (!text.empty()) text += ' ';
        text += words[i % std::size(words)];
    }
    return base::text::truncateGraphemes(text, 200);
}

struct Session {
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<platform::x11::QtMainExecutor> executor;
    std::filesystem::path directory;
    base::SystemClock clock;
    std::unique_ptr<core::ClipStore> store;
    std::unique_ptr<TextWindow> window;
    std::unique_ptr<testsupport::X11Input> input;
    std::unique_ptr<platform::x11::X11KeyMonitor> monitor;
    std::unique_ptr<platform::x11::X11KeySender> sender;
    std::unique_ptr<platform::x11::X11Workspace> workspace;
    std::unique_ptr<app::KeywordExpander> expander;
    bool ok = false;
};

Session& session() {
    static Session s;
    static bool started = false;
    if (started) return s;
    started = true;
    s.display = std::make_unique<testsupport::XvfbDisplay>(
        testsupport::XvfbDisplay::Options{.windowManager = true});
    if (!s.display->ok()) return s;
    static int argc = 1;
    static char arg0[] = "bench_expander";
    static char* argv[] = {arg0, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    s.app = std::make_unique<QGuiApplication>(argc, argv);
    s.executor = std::make_unique<platform::x11::QtMainExecutor>();
    char pattern[] = "/tmp/quorvel-bench-expander-XXXXXX";
    s.directory = mkdtemp(pattern);
    s.store = std::make_unique<core::ClipStore>(s.directory, s.clock);
    s.store->createSnippet({.name = "Long", .text = longExpansion(), .keyword = kLongKeyword});
    // Makes ";long" wait for its completing key.
    s.store->createSnippet({.name = "Longer", .text = "unused", .keyword = kLongKeyword + "er"});
    s.store->createSnippet({.name = "Signature", .text = kSignature, .keyword = kSigKeyword});
    s.window = std::make_unique<TextWindow>();
    s.input = std::make_unique<testsupport::X11Input>();
    if (!s.window->ok() || !s.input->ok()) return s;
    s.input->focus(s.window->window());
    if (!s.input->waitForFocus(s.window->window())) return s;
    s.monitor = std::make_unique<platform::x11::X11KeyMonitor>();
    s.sender = std::make_unique<platform::x11::X11KeySender>();
    s.workspace = std::make_unique<platform::x11::X11Workspace>();
    s.expander = std::make_unique<app::KeywordExpander>(app::KeywordExpander::Services{
        *s.store, *s.monitor, *s.sender, *s.workspace, base::Executor::main(),
        base::NotificationCenter::defaultCenter(), [] { return std::vector<std::string>(); },
        s.clock});
    s.expander->start();
    s.ok = s.monitor->isRunning();
    return s;
}

bool ready(benchmark::State& state) {
    if (!session().ok) {
        state.SkipWithError("no Xvfb display, text window or key monitor");
        return false;
    }
    return true;
}

void tap(Session& s, char c) {
    if (const unsigned keycode = s.input->keycode(static_cast<unsigned char>(c)))
        s.input->userTap(keycode);
}

void typeQuickly(Session& s, const std::string& text) {
    for (char c : text) {
        tap(s, c);
        TextWindow::pump(0.015);
    }
}

// Waits until no expansion is being typed and the editor has settled.
void settle(Session& s) {
    for (int i = 0; i < 500 && s.expander->isInjecting(); ++i) TextWindow::pump(0.01);
    TextWindow::pump(0.05);
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

void BM_CompletingKeyToLastCharacter(benchmark::State& state) {
    if (!ready(state)) return;
    Session& s = session();
    const std::string expected = longExpansion() + " ";
    std::vector<double> samples;
    for (auto _ : state) {
        s.window->clear();
        typeQuickly(s, kLongKeyword);
        TextWindow::pump(0.05);
        const Clock::time_point start = Clock::now();
        tap(s, ' ');
        Clock::time_point arrived;
        if (!s.window->waitForText(expected, 20, &arrived)) {
            state.SkipWithError(
                ("the expansion did not arrive intact: " + s.window->lastText()).c_str());
            return;
        }
        const double seconds = std::chrono::duration<double>(arrived - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
        settle(s);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["p95_ms"] = percentile(samples, 0.95);
}
BENCHMARK(BM_CompletingKeyToLastCharacter)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// The same 200 characters handed to the key sender directly, as one piece: the floor that the
// expansion's own pacing (pieces of 20, pauses between phases) adds to.
void BM_KeySenderAlone(benchmark::State& state) {
    if (!ready(state)) return;
    Session& s = session();
    const std::string expected = longExpansion();
    std::vector<double> samples, sent;
    for (auto _ : state) {
        s.window->clear();
        TextWindow::pump(0.05);
        const Clock::time_point start = Clock::now();
        std::atomic<Clock::rep> done{0};
        s.sender->send({platform::KeyStep::type(expected)},
                       [&done] { done = Clock::now().time_since_epoch().count(); });
        Clock::time_point arrived;
        if (!s.window->waitForText(expected, 20, &arrived)) {
            state.SkipWithError(
                ("the text did not arrive intact: " + s.window->lastText()).c_str());
            return;
        }
        const double seconds = std::chrono::duration<double>(arrived - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1000);
        while (done == 0) TextWindow::pump(0.01);
        sent.push_back(std::chrono::duration<double, std::milli>(
                           Clock::time_point(Clock::duration(done)) - start)
                           .count());
        TextWindow::pump(0.05);
    }
    state.counters["median_ms"] = percentile(samples, 0.5);
    state.counters["sender_done_median_ms"] = percentile(sent, 0.5);
}
BENCHMARK(BM_KeySenderAlone)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Characters of `expected` missing from `actual`, and of `actual` not in `expected`, as
// multisets of grapheme clusters.
std::pair<int, int> difference(const std::string& expected, const std::string& actual) {
    std::map<std::string, int> counts;
    for (const std::string& c : base::text::graphemes(expected)) ++counts[c];
    for (const std::string& c : base::text::graphemes(actual)) --counts[c];
    int missing = 0, extra = 0;
    for (const auto& [cluster, count] : counts) (count > 0 ? missing : extra) += std::abs(count);
    return {missing, extra};
}

void BM_TypingAt15CharactersPerSecond(benchmark::State& state) {
    if (!ready(state)) return;
    Session& s = session();
    const std::string before = "see you ";
    const std::string after = " tomorrow at noon";
    const std::string typed = before + kSigKeyword + after;
    const std::string expected = before + kSignature + after;
    const auto interval = std::chrono::duration<double>(1.0 / 15);
    int runs = 0, missingTotal = 0, garbled = 0, exact = 0;
    for (auto _ : state) {
        s.window->clear();
        const Clock::time_point start = Clock::now();
        for (std::size_t i = 0; i < typed.size(); ++i) {
            tap(s, typed[i]);
            const auto due =
                start + std::chrono::duration_cast<Clock::duration>(interval * (i + 1));
            while (Clock::now() < due) TextWindow::pump(0.001);
        }
        settle(s);
        TextWindow::pump(0.3);
        const std::string actual = s.window->text().value_or("");
        const auto [missing, extra] = difference(expected, actual);
        ++runs;
        missingTotal += missing;
        garbled += extra;
        exact += actual == expected ? 1 : 0;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["runs"] = runs;
    state.counters["missing"] = missingTotal;
    state.counters["garbled"] = garbled;
    state.counters["exact"] = exact;
}
BENCHMARK(BM_TypingAt15CharactersPerSecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Tear the session down while the process still runs: a Qt application destroyed among the
    // static destructors crashes, since Qt's own globals may be gone by then.
    Session& s = session();
    if (s.expander) s.expander->stop();
    s.expander.reset();
    s.workspace.reset();
    s.sender.reset();
    s.monitor.reset();
    s.input.reset();
    s.window.reset();
    s.store.reset();
    s.executor.reset();
    s.app.reset();
    s.display.reset();
    std::error_code ignored;
    if (!s.directory.empty()) std::filesystem::remove_all(s.directory, ignored);
    return 0;
}
