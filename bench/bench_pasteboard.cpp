// The X11 pasteboard under a private Xvfb display. Measures:
//   BM_IdlePoll            one idle poll of the clipboard watcher: a read of the change count
//                          when nothing changed (floor: well under a microsecond; the watcher
//                          polls about three times a second).
//   BM_IdlePollWithEvents  the same read after letting Qt handle pending events, as a timer
//                          tick does.
//   BM_ForeignWriteLatency from another client's new clipboard ownership (the helper process
//                          has claimed CLIPBOARD and said so) to our change count moving, with
//                          the event loop running (budget: well under the 20 ms capture
//                          target). Counters: median_ms and p95_ms of the samples, and
//                          from_request_median_ms from the moment the helper was asked to copy
//                          (includes the helper's own work).
//   BM_ForeignTextRead     a foreign change seen and its plain string read (the text path of
//                          a capture, without the store).
//   BM_ForeignScreenshotPngRead  a 1920 x 1080 PNG offered by another client read whole (the
//                          read part of the 100 ms image-capture budget).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>

#include "platform/x11/X11Pasteboard.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::x11::X11Pasteboard;
using testsupport::HelperProcess;
using testsupport::XvfbDisplay;

struct Session {
    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<X11Pasteboard> pasteboard;
    std::unique_ptr<HelperProcess> helper;
    int counter = 0;
};

Session& session() {
    static Session s = [] {
        Session out;
        out.display = std::make_unique<XvfbDisplay>();
        if (!out.display->ok()) return out;
        static int argc = 1;
        static char arg0[] = "bench_pasteboard";
        static char* argv[] = {arg0, nullptr};
        qputenv("QT_QPA_PLATFORM", "xcb");
        out.app = std::make_unique<QGuiApplication>(argc, argv);
        out.pasteboard = std::make_unique<X11Pasteboard>();
        out.helper = std::make_unique<HelperProcess>();
        return out;
    }();
    return s;
}

bool ready(benchmark::State& state) {
    Session& s = session();
    if (!s.pasteboard || !s.helper || !s.helper->ok()) {
        state.SkipWithError("no Xvfb display or helper");
        return false;
    }
    return true;
}

// Waits, handling events, until the count differs from `before`; false after 2 s.
bool awaitChange(X11Pasteboard& pb, std::int64_t before) {
    QElapsedTimer t;
    t.start();
    while (pb.changeCount() == before) {
        if (t.elapsed() > 2000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(p * double(samples.size())))];
}
double median(const std::vector<double>& samples) {
    return percentile(samples, 0.5);
}

void BM_IdlePoll(benchmark::State& state) {
    if (!ready(state)) return;
    X11Pasteboard& pb = *session().pasteboard;
    std::int64_t last = pb.changeCount();
    for (auto _ : state) {
        std::int64_t now = pb.changeCount();
        benchmark::DoNotOptimize(now == last);
    }
}
BENCHMARK(BM_IdlePoll);

void BM_IdlePollWithEvents(benchmark::State& state) {
    if (!ready(state)) return;
    X11Pasteboard& pb = *session().pasteboard;
    std::int64_t last = pb.changeCount();
    for (auto _ : state) {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(pb.changeCount() == last);
    }
}
BENCHMARK(BM_IdlePollWithEvents);

void BM_ForeignWriteLatency(benchmark::State& state) {
    if (!ready(state)) return;
    Session& s = session();
    std::vector<double> latencies, fromRequest;
    for (auto _ : state) {
        std::int64_t before = s.pasteboard->changeCount();
        std::string line =
            "clip text/plain " + HelperProcess::hex("copy " + std::to_string(++s.counter));
        auto asked = Clock::now();
        if (s.helper->command(line) != "ok") {
            state.SkipWithError("helper did not take the clipboard");
            return;
        }
        auto owned = Clock::now();
        if (!awaitChange(*s.pasteboard, before)) {
            state.SkipWithError("change not seen");
            return;
        }
        auto seen = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(seen - owned).count());
        latencies.push_back(std::chrono::duration<double, std::milli>(seen - owned).count());
        fromRequest.push_back(std::chrono::duration<double, std::milli>(seen - asked).count());
    }
    state.counters["median_ms"] = median(latencies);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["from_request_median_ms"] = median(fromRequest);
}
BENCHMARK(BM_ForeignWriteLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ForeignTextRead(benchmark::State& state) {
    if (!ready(state)) return;
    Session& s = session();
    for (auto _ : state) {
        state.PauseTiming();
        std::int64_t before = s.pasteboard->changeCount();
        std::string line =
            "clip text/plain " + HelperProcess::hex("text " + std::to_string(++s.counter));
        if (s.helper->command(line) != "ok" || !awaitChange(*s.pasteboard, before)) {
            state.SkipWithError("change not seen");
            return;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.pasteboard->types());
        benchmark::DoNotOptimize(s.pasteboard->readString());
    }
}
BENCHMARK(BM_ForeignTextRead)->Unit(benchmark::kMicrosecond)->Iterations(200);

// One write of ours: the claim, and the server's word that the clipboard is now ours.
void BM_OwnTextWrite(benchmark::State& state) {
    if (!ready(state)) return;
    Session& s = session();
    for (auto _ : state) {
        if (!s.pasteboard->writeString("ours " + std::to_string(++s.counter))) {
            state.SkipWithError("write refused");
            return;
        }
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OwnTextWrite)->Unit(benchmark::kMicrosecond)->Iterations(500);

// A screenshot-sized PNG: a gradient with a band of noise, so that it does not compress away.
std::string screenshotPng() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = (y > 400 && y < 700) ? int(seed >> 28) : 0;
            line[x] = qRgb((x / 8 + noise) & 0xff, (y / 5) & 0xff, (x + y) / 12 & 0xff);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

void BM_ForeignScreenshotPngRead(benchmark::State& state) {
    if (!ready(state)) return;
    Session& s = session();
    static const std::string png = screenshotPng();
    state.counters["png_bytes"] = double(png.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::int64_t before = s.pasteboard->changeCount();
        if (!s.helper->ownClipboard({{"image/png", png}}) || !awaitChange(*s.pasteboard, before)) {
            state.SkipWithError("change not seen");
            return;
        }
        state.ResumeTiming();
        auto data = s.pasteboard->readData(platform::PasteboardTypes::png);
        if (!data || data->size() != png.size()) {
            state.SkipWithError("PNG not read whole");
            return;
        }
    }
}
BENCHMARK(BM_ForeignScreenshotPngRead)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
