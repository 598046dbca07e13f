// The running program, spawned as users start it, on a private Xvfb display with openbox and a
// tray host, over a data folder of 10,000 clips. Prints one line per figure:
//
//   spawn to the tray icon's launch line, 15 launches    median under 150 ms   (reference 97 ms)
//   resident memory right after start                     under 60 MB            (reference 108 MB)
//   CPU of an idle minute                                 under 0.1 % of a core  (reference ~0 %)
//   resident memory a minute after one image capture      under 60 MB
//
// QUORVEL_BENCH_IDLE_SECONDS shortens the idle waits (default 60). The tour counts as finished,
// as for a returning user.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "tests/platform/support/XvfbDisplay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

struct Running {
    pid_t pid = -1;
    int out = -1;
    std::string seen;
};

Running spawnProgram(const std::vector<std::string>& environment) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(QUORVEL_BINARY), nullptr};
    Running running;
    if (posix_spawn(&running.pid, QUORVEL_BINARY, &actions, nullptr, argv, envp.data()) != 0)
        running.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    running.out = pipeFds[0];
    return running;
}

bool waitForLine(Running& running, const std::string& text, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (running.seen.find(text) == std::string::npos && Clock::now() < deadline) {
        pollfd p{running.out, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(running.out, buffer, sizeof buffer);
        if (n <= 0) return false;
        running.seen.append(buffer, static_cast<size_t>(n));
    }
    return running.seen.find(text) != std::string::npos;
}

void stop(Running& running) {
    if (running.pid > 0) {
        ::kill(running.pid, SIGKILL);
        int status = 0;
        ::waitpid(running.pid, &status, 0);
    }
    if (running.out >= 0) ::close(running.out);
    running = {};
}

double residentMB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    const auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoul(field);
        if (i == 15) stime = std::stoul(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

std::string screenshotLikePNG() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(qRgb(40, 60, 90));
    for (int y = 0; y < image.height(); y += 24)
        for (int x = 0; x < image.width(); x += 9)
            if ((x * 7 + y) % 5 == 0) image.setPixel(x, y, qRgb(230, 230, 230));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::XvfbDisplay display({.windowManager = true, .trayHost = true});
    if (!display.ok()) {
        std::printf("skipped: %s\n", display.error().c_str());
        return 0;
    }
    const char* idleEnv = std::getenv("QUORVEL_BENCH_IDLE_SECONDS");
    const double idleSeconds = idleEnv ? std::max(1.0, std::atof(idleEnv)) : 60.0;

    const fs::path root =
        fs::temp_directory_path() / ("quorvel-bench-app-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "runtime");
    ::chmod((root / "runtime").c_str(), 0700);
    {
        core::ClipStore store(root / "data", base::Clock::system());
        store.setRetentionLimit(10000);
        for (int i = 0; i < 10000; ++i)
            (void)store.insert("clip number " + std::to_string(i) + " with some words to search",
                               core::ClipKind::text);
    }
    fs::create_directories(root / "config" / "quorvel");
    {
        base::DefaultsStore defaults(root / "config" / "quorvel" / "bench-app.json");
        defaults.set("onboardingShown", true);
    }
    std::vector<std::string> environment = {
        "DISPLAY=" + display.name(),
        "HOME=" + (root / "home").string(),
        "QUORVEL_DATA_DIR=" + (root / "data").string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(),
        "XDG_DATA_HOME=" + (root / "share").string(),
        "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
        "QUORVEL_DEFAULTS_SUITE=bench-app",
        "PATH=/usr/bin:/bin",
    };
    if (const char* lang = std::getenv("LANG")) environment.push_back(std::string("LANG=") + lang);
    // A desktop session has a session bus. Without one every D-Bus client of the program (the
    // desktop portal, the tray's notifier check, the accessibility bus) waits seconds for an
    // autolaunched bus that never comes.
    long busPid = 0;
    if (FILE* bus = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r")) {
        char address[512] = {0};
        if (std::fgets(address, sizeof address, bus)) {
            std::string line(address);
            while (!line.empty() && line.back() == '\n') line.pop_back();
            environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + line);
        }
        char pidLine[64] = {0};
        if (std::fgets(pidLine, sizeof pidLine, bus)) busPid = std::atol(pidLine);
        ::pclose(bus);
    }

    // 1. Spawn to the launch line that says the tray icon shows.
    std::vector<double> launches;
    for (int i = 0; i < 15; ++i) {
        const auto start = Clock::now();
        Running running = spawnProgram(environment);
        if (running.pid <= 0 || !waitForLine(running, "status item visible=1", 30)) {
            std::printf("launch %d did not show the tray icon:\n%s\n", i, running.seen.c_str());
            stop(running);
            return 1;
        }
        launches.push_back(Ms(Clock::now() - start).count());
        stop(running);
    }
    std::sort(launches.begin(), launches.end());
    std::printf(
        "spawn to tray icon shown, 15 launches, 10,000 clips: median %.1f ms (min %.1f, "
        "max %.1f)   target under 150 ms, reference 97 ms\n",
        launches[launches.size() / 2], launches.front(), launches.back());

    // 2. Memory and CPU of one copy left running.
    Running running = spawnProgram(environment);
    if (!waitForLine(running, "status item visible=1", 30)) {
        stop(running);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("resident memory after start: %.1f MB   target under 60 MB, reference 108 MB\n",
                residentMB(running.pid));
    const double cpuBefore = cpuSeconds(running.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double cpu = (cpuSeconds(running.pid) - cpuBefore) / idleSeconds * 100.0;
    std::printf("CPU over %.0f idle seconds: %.3f %% of a core   target under 0.1 %%\n",
                idleSeconds, cpu);

    // 3. One image copied by another program: captured, recognised; then idle again.
    {
        int qtArgc = 1;
        QGuiApplication application(qtArgc, argv);
        testsupport::HelperProcess helper(display.name());
        const std::string png = screenshotLikePNG();
        helper.ownClipboard({{"image/png", png}});
        const fs::path images = root / "data" / "images";
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        auto pngCount = [&] {
            int n = 0;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(images, error))
                if (entry.path().extension() == ".png") ++n;
            return n;
        };
        while (pngCount() == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        std::printf(
            "resident memory %.0f s after one image capture: %.1f MB   target under 60 MB\n",
            idleSeconds, residentMB(running.pid));
        helper.quit();
    }
    stop(running);
    if (busPid > 0) ::kill(static_cast<pid_t>(busPid), SIGTERM);
    fs::remove_all(root);
    (void)argc;
    return 0;
}
