// Capture benchmarks under a private Xvfb display, the clipboard watcher running as in the
// program (X11 clipboard, change signal plus 0.3 s poll, SQLite store in a temporary folder) and
// another process copying. Prints one line per figure:
//
//   copy-to-stored latency, 200 copies        median under 20 ms   (reference 44 ms)
//   copies stored at 20 / 40 / 60 ms apart    over 95 % at 20 ms   (reference about 30 %)
//   a 1920 x 1080 PNG copied, stored          under 100 ms         (reference 1.7 to 2.3 s)
//   owners sending their text 2 s / 8 s late  stored; the longest gap between the main
//                                             thread's 5 ms ticks meanwhile (the main thread
//                                             must not wait for the owner)
//   CPU of an idle minute                     under 0.1 % of a core
//
// QUORVEL_BENCH_IDLE_SECONDS shortens the idle measurement (default 60).

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QTimer>

#include "app/capture/ClipboardWatcher.h"
#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/x11/QtScheduler.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// What the store received, by clip text (images by "#image" and their count), with the time.
struct Landed {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Clock::time_point> texts;
    std::vector<Clock::time_point> images;

    bool waitText(const std::string& text, Clock::time_point& at, double seconds) {
        std::unique_lock lock(mutex);
        const bool ok = changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                         [&] { return texts.count(text) > 0; });
        if (ok) at = texts[text];
        return ok;
    }
    bool waitImages(std::size_t count, Clock::time_point& at, double seconds) {
        std::unique_lock lock(mutex);
        const bool ok = changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                         [&] { return images.size() >= count; });
        if (ok) at = images[count - 1];
        return ok;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return 0;
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string screenshotLikePNG() {
    // Bands of flat colour with text-like marks, as a desktop screenshot has, and a photo in
    // one quarter (noise that does not compress), for a file of about 2 MB.
    QImage image(1920, 1080, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const QRgb band = qRgb(30 + (y / 120) * 20, 60, 90 + (y / 60) * 5);
        for (int x = 0; x < image.width(); ++x) {
            if (x >= 960 && y >= 540) {
                const int v = static_cast<int>(random() % 64);
                line[x] = qRgb(120 + v + x % 40, 90 + v, 60 + (y % 50) + v / 2);
                continue;
            }
            const bool glyph = (y % 24) < 14 && (random() % 5 == 0);
            line[x] = glyph ? qRgb(230, 230, 230) : band;
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::XvfbDisplay display(
        testsupport::XvfbDisplay::Options{.width = 1920, .height = 1080});
    if (!display.ok()) {
        std::fprintf(stderr, "no display: %s\n", display.error().c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quorvel-bench-capture-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    int status = 0;
    {
        core::ClipStore store(folder / "data", base::Clock::system());
        base::DefaultsStore defaults(folder / "defaults.json");
        platform::fake::FakeLoginItems loginItems;
        app::AppSettings settings(defaults, store, loginItems);
        platform::x11::X11Pasteboard pasteboard;
        platform::x11::X11Workspace workspace;
        platform::x11::X11KeyMonitor keys;
        platform::x11::QtScheduler scheduler;
        app::ClipboardWatcher watcher(
            {pasteboard, workspace, keys, scheduler, store, settings, base::Clock::system()}, {});
        watcher.connectDesktopClipboard();
        watcher.start();

        Landed landed;
        auto token = base::NotificationCenter::defaultCenter().addObserver(
            core::ClipStore::didChangeNotification, nullptr, nullptr,
            [&](const base::Notification&) {
                const auto now = Clock::now();
                auto head = store.fetchHistory(1);
                if (head.empty()) return;
                {
                    std::lock_guard lock(landed.mutex);
                    if (head[0].kind == core::ClipKind::image) {
                        landed.images.push_back(now);
                    } else {
                        landed.texts.emplace(head[0].text, now);
                    }
                }
                landed.changed.notify_all();
            });

        testsupport::HelperProcess copier(display.name());
        if (!copier.ok()) {
            std::fprintf(stderr, "the copying process did not start\n");
            return 1;
        }
        const char* idleEnv = std::getenv("QUORVEL_BENCH_IDLE_SECONDS");
        const double idleSeconds = idleEnv ? std::max(1.0, std::atof(idleEnv)) : 60.0;
        const std::string png = screenshotLikePNG();

        // A 5 ms tick on the main thread, for the longest time it could not run.
        QTimer ticker;
        Clock::time_point lastTick;
        double longestGapMs = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longestGapMs = std::max(longestGapMs, Ms(now - lastTick).count());
            lastTick = now;
        });
        const auto startTicks = [&] {
            longestGapMs = 0;
            lastTick = Clock::now();
            ticker.start(5);
        };
        const auto stopTicks = [&] {
            ticker.stop();
            longestGapMs = std::max(longestGapMs, Ms(Clock::now() - lastTick).count());
        };

        std::thread driver([&] {
            // 1. Latency of 200 copies, each after the previous one landed.
            std::vector<double> latencies;
            int lost = 0;
            for (int i = 0; i < 200; ++i) {
                const std::string text = "latency copy " + std::to_string(i);
                const auto start = Clock::now();
                if (!copier.ownClipboard({{"text/plain", text}})) {
                    ++lost;
                    continue;
                }
                Clock::time_point at;
                if (landed.waitText(text, at, 2.0)) {
                    latencies.push_back(Ms(at - start).count());
                } else {
                    ++lost;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::printf(
                "copy-to-stored latency (200 copies): median %.2f ms, worst %.2f ms%s\n",
                median(latencies),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
                lost ? (", " + std::to_string(lost) + " not stored").c_str() : "");
            std::fflush(stdout);

            // 2. 50 copies at a fixed spacing.
            for (const int gap : {20, 40, 60}) {
                const auto begin = Clock::now();
                std::vector<std::string> texts;
                for (int i = 0; i < 50; ++i) {
                    std::this_thread::sleep_until(begin + std::chrono::milliseconds(gap * i));
                    texts.push_back("spaced " + std::to_string(gap) + " copy " + std::to_string(i));
                    copier.ownClipboard({{"text/plain", texts.back()}});
                }
                const double spanMs = Ms(Clock::now() - begin).count();
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                int stored = 0;
                {
                    std::lock_guard lock(landed.mutex);
                    for (const auto& t : texts) stored += landed.texts.count(t) > 0;
                }
                std::printf(
                    "copies %d ms apart: %d of 50 stored (%.0f %%), last copy sent after "
                    "%.0f ms\n",
                    gap, stored, stored * 2.0, spanMs);
                std::fflush(stdout);
            }

            // 3. A 1920 x 1080 PNG copied by the other process, five times.
            std::vector<double> pngTimes;
            std::size_t images = 0;
            for (int i = 0; i < 5; ++i) {
                // Something else first, so each PNG is a new change.
                copier.ownClipboard({{"text/plain", "between images " + std::to_string(i)}});
                Clock::time_point ignored;
                landed.waitText("between images " + std::to_string(i), ignored, 2.0);
                const auto start = Clock::now();
                copier.ownClipboard({{"image/png", png}});
                Clock::time_point at;
                if (landed.waitImages(++images, at, 10.0)) {
                    pngTimes.push_back(Ms(at - start).count());
                } else {
                    --images;
                }
            }
            std::printf(
                "1920x1080 PNG (%zu bytes) copied to stored: median %.1f ms over %zu "
                "copies\n",
                png.size(), median(pngTimes), pngTimes.size());
            std::fflush(stdout);

            // 4. Owners that list their text at once and send it seconds later.
            for (const int delay : {2000, 8000}) {
                const std::string text = "sent after " + std::to_string(delay) + " ms";
                QMetaObject::invokeMethod(&application, startTicks, Qt::BlockingQueuedConnection);
                const auto start = Clock::now();
                copier.command("clip-slow " + std::to_string(delay) + " text/plain " +
                               testsupport::HelperProcess::hex(text));
                Clock::time_point at;
                const bool stored = landed.waitText(text, at, 15.0);
                // Past the owner's answer, so a stall spent waiting for it is seen whole.
                std::this_thread::sleep_until(start + std::chrono::milliseconds(delay + 500));
                QMetaObject::invokeMethod(&application, stopTicks, Qt::BlockingQueuedConnection);
                if (stored) {
                    std::printf(
                        "owner sending after %d ms: stored after %.0f ms, longest main-thread "
                        "gap %.1f ms\n",
                        delay, Ms(at - start).count(), longestGapMs);
                } else {
                    std::printf(
                        "owner sending after %d ms: not stored, longest main-thread gap %.1f "
                        "ms\n",
                        delay, longestGapMs);
                }
                std::fflush(stdout);
            }

            QMetaObject::invokeMethod(
                &application, [&] { application.quit(); }, Qt::QueuedConnection);
        });
        application.exec();
        driver.join();

        // Stored PNG bytes are the copied bytes.
        bool same = false;
        for (const auto& item : store.fetchHistory(5)) {
            if (item.kind == core::ClipKind::image && item.imagePath) {
                std::FILE* f = std::fopen(item.imagePath->c_str(), "rb");
                std::string bytes;
                if (f) {
                    char buffer[65536];
                    std::size_t got;
                    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                        bytes.append(buffer, got);
                    std::fclose(f);
                }
                same = bytes == png;
                break;
            }
        }
        std::printf("stored PNG bytes equal the copied bytes: %s\n", same ? "yes" : "no");
        if (!same) status = 1;

        // 4. An idle stretch: the poll and the sweep run, nothing is copied.
        const double cpuBefore = cpuSeconds();
        const auto idleStart = Clock::now();
        QTimer::singleShot(static_cast<int>(idleSeconds * 1000), &application,
                           [&] { application.quit(); });
        application.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - idleStart).count();
        std::printf("idle CPU over %.0f s: %.3f %% of one core\n", wall,
                    100.0 * (cpuSeconds() - cpuBefore) / wall);
        base::NotificationCenter::defaultCenter().removeObserver(token);
    }
    std::filesystem::remove_all(folder);
    return status;
}
