// The keyboard services under a private Xvfb display. Measures:
//   BM_HotKeyPressToHandler   from an XTest press of a grabbed combination to the press handler
//                             running on the event loop (part of the palette's 50 ms budget from
//                             hot key to first frame; floor: about a millisecond).
//   BM_UserKeyToMonitor       from a key of the server's own keyboard device to the key
//                             monitor's handler (the expander sees every key this late; floor:
//                             about a millisecond, the focus query included).
//   BM_TypeChunk              one 20-character chunk of text the map does not hold, typed by the
//                             key sender into a focused window until the sender reports it done
//                             (bounded below by the 3 ms pacing per character: about 60 ms).
//   BM_TypeMixedText          200-character texts mixing ASCII, accented Latin, Cyrillic, CJK,
//                             emoji, line breaks and tabs, typed into the window of another
//                             process; with argument 1 the user also taps a key of the physical
//                             keyboard in the middle of each. Counters: garbled (texts that did
//                             not arrive exactly), ms_per_char (the sender's time per character).
// Each reports the median and p95 of its samples in milliseconds.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/x11/X11HotKeyBackend.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/MixedText.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Session {
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<testsupport::X11Input> input;
    std::unique_ptr<testsupport::HelperProcess> helper;
};

Session& session() {
    static Session s = [] {
        Session out;
        out.display = std::make_unique<testsupport::XvfbDisplay>();
        if (!out.display->ok()) return out;
        static int argc = 1;
        static char arg0[] = "bench_keys";
        static char* argv[] = {arg0, nullptr};
        qputenv("QT_QPA_PLATFORM", "xcb");
        out.app = std::make_unique<QGuiApplication>(argc, argv);
        out.input = std::make_unique<testsupport::X11Input>();
        out.helper = std::make_unique<testsupport::HelperProcess>();
        const std::uint32_t window = out.helper->showWindow("target", "Target", "Target");
        out.input->focus(window);
        out.input->waitForFocus(window);
        return out;
    }();
    return s;
}

bool spinUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void report(benchmark::State& state, std::vector<double> samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_HotKeyPressToHandler(benchmark::State& state) {
    Session& s = session();
    if (!s.app) return state.SkipWithError("no Xvfb");
    platform::x11::X11HotKeyBackend backend;
    int presses = 0;
    backend.setPressHandler([&](platform::HotKeyId) { ++presses; });
    if (backend.registerHotKey({platform::Key::v, platform::kShift | platform::kSuper}, {1, 1})
            .status != platform::HotKeyStatus::ok)
        return state.SkipWithError("grab refused");
    const unsigned shift = s.input->keycode(0xffe1), super = s.input->keycode(0xffeb),
                   v = s.input->keycode('v');
    std::vector<double> samples;
    for (auto _ : state) {
        const int before = presses;
        const auto start = Clock::now();
        s.input->injectedKey(shift, true);
        s.input->injectedKey(super, true);
        s.input->injectedKey(v, true);
        spinUntil([&] { return presses > before; });
        samples.push_back(msSince(start));
        s.input->injectedKey(v, false);
        s.input->injectedKey(super, false);
        s.input->injectedKey(shift, false);
    }
    report(state, samples);
}
BENCHMARK(BM_HotKeyPressToHandler)->Iterations(200)->UseRealTime();

void BM_UserKeyToMonitor(benchmark::State& state) {
    Session& s = session();
    if (!s.app) return state.SkipWithError("no Xvfb");
    platform::x11::X11KeyMonitor monitor;
    int keys = 0;
    monitor.setHandler([&](const platform::KeyMonitorEvent& e) {
        if (e.type == platform::KeyMonitorEvent::Type::keyDown) ++keys;
    });
    if (!monitor.start()) return state.SkipWithError("no monitor");
    const unsigned a = s.input->keycode('a');
    std::vector<double> samples;
    for (auto _ : state) {
        const int before = keys;
        const auto start = Clock::now();
        s.input->userKey(a, true);
        spinUntil([&] { return keys > before; });
        samples.push_back(msSince(start));
        s.input->userKey(a, false);
    }
    report(state, samples);
}
BENCHMARK(BM_UserKeyToMonitor)->Iterations(200)->UseRealTime();

void BM_TypeChunk(benchmark::State& state) {
    Session& s = session();
    if (!s.app) return state.SkipWithError("no Xvfb");
    platform::x11::X11KeySender sender;
    const std::string chunk = "Grüße, мир — 日本語 😀✓";  // 20 characters
    std::vector<double> samples;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        const auto start = Clock::now();
        sender.send({platform::KeyStep::type(chunk)}, [&] { done = true; });
        while (!done) QThread::usleep(100);
        samples.push_back(msSince(start));
    }
    report(state, samples);
}
BENCHMARK(BM_TypeChunk)->Iterations(20)->UseRealTime();

void BM_TypeMixedText(benchmark::State& state) {
    Session& s = session();
    if (!s.app) return state.SkipWithError("no Xvfb");
    const bool userKey = state.range(0) != 0;
    const unsigned z = s.input->keycode('z');
    platform::x11::X11KeySender sender;
    while (s.helper->nextEvent(0.2)) {
    }
    int garbled = 0, runs = 0;
    double totalMs = 0;
    std::size_t totalCharacters = 0;
    std::uint32_t seed = 1;
    for (auto _ : state) {
        const testsupport::MixedText mixed = testsupport::mixedText(seed++, 200);
        std::atomic<bool> done{false};
        const auto start = Clock::now();
        sender.send({platform::KeyStep::type(mixed.text)}, [&] { done = true; });
        if (userKey) {
            QThread::usleep(300000);
            s.input->userTap(z);
        }
        while (!done) QThread::usleep(100);
        totalMs += msSince(start);
        totalCharacters += mixed.characters;
        std::string text;
        while (auto event = s.helper->nextEvent(text.size() < mixed.arrives.size() ? 2.0 : 0.2)) {
            if (event->rfind("key ", 0) == 0)
                text += testsupport::HelperProcess::unhex(event->substr(4));
        }
        if (userKey) std::erase(text, 'z');
        ++runs;
        if (text != mixed.arrives) ++garbled;
    }
    state.counters["runs"] = runs;
    state.counters["garbled"] = garbled;
    state.counters["ms_per_char"] =
        totalMs / static_cast<double>(std::max<std::size_t>(1, totalCharacters));
}
BENCHMARK(BM_TypeMixedText)->Arg(0)->Arg(1)->Iterations(40)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
