#pragma once
// ScreenshotWatcher: captures the screenshot files the desktop's screenshot tool saves. It
// watches the screenshot folder (directory(): XDG Pictures/Screenshots, else Pictures, else the
// Desktop) through the kernel's change notification; each change there triggers a scan at
// once, 0.4 s and 1.5 s later. A scan takes each new file with a png, jpg, jpeg or heic
// extension (any case), created after the last start() and not taken before, that is a
// regular file (symlinks and other kinds are skipped), complete (not still being written, not
// empty), and a screenshot by its name ("screenshot..." in any case). It is copied into the
// store's images folder as "shot-<UUID>.<ext>", stored as an image clip from "Screenshot",
// announced with the toast (whatever the toast setting), and its recognised text is written
// back. onCapture runs after each store and again after each text write.
//
// Identity type with one process-wide instance, built and installed by the composition root
// (AppServices).
// Main thread only. The collaborators must outlive it.

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/capture/CaptureHooks.h"

namespace base {
class Clock;
}
namespace core {
class ClipStore;
}
namespace platform {
class DirectoryWatcher;
class Scheduler;
}  // namespace platform

namespace app {

class AppSettings;

class ScreenshotWatcher {
public:
    static constexpr double kFirstRescan = 0.4;
    static constexpr double kSecondRescan = 1.5;
    // File times come from the kernel's coarse clock, which lags the precise one by up to a
    // tick (10 ms at 100 Hz): a file made just after start() may carry a time just before it.
    static constexpr double kTimestampSlack = 0.02;

    struct Services {
        platform::DirectoryWatcher& folderWatch;
        platform::Scheduler& scheduler;
        core::ClipStore& store;
        AppSettings& settings;
        // Wall time: files created after start() are taken.
        base::Clock& clock;
    };
    struct Hooks {
        RecognizeText recognizeText;
        ShowToast showToast;
        // The folder to watch, asked at each use; empty: defaultDirectory().
        std::function<std::filesystem::path()> directory;
    };

    ScreenshotWatcher(Services services, Hooks hooks);
    ~ScreenshotWatcher();
    ScreenshotWatcher(const ScreenshotWatcher&) = delete;
    ScreenshotWatcher& operator=(const ScreenshotWatcher&) = delete;

    // The installed instance; asking before installation ends the process with a message.
    static ScreenshotWatcher& shared();
    static ScreenshotWatcher* sharedIfInstalled();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(ScreenshotWatcher* watcher);

    // The desktop's screenshot folder: "Screenshots" inside the XDG Pictures folder when that
    // exists, else the Pictures folder when it exists, else the Desktop folder.
    static std::filesystem::path defaultDirectory();

    // Set by the application before start(); reloads the history list.
    std::function<void()> onCapture;

    // Starts or restarts the watch; files created before now are never taken. When the folder
    // cannot be watched, logs one line and stays stopped.
    void start();
    void stop();
    bool isRunning() const;

    // Names of the files taken so far; it only grows.
    const std::set<std::string>& processed() const { return processed_; }

private:
    std::filesystem::path directory() const;
    void folderChanged();
    void scan();
    static bool isScreenshot(const std::filesystem::path& file);
    void ingest(const std::filesystem::path& file);

    Services services_;
    Hooks hooks_;
    double startedAt_;
    std::set<std::string> processed_;
    // Expires with the watcher, so delayed scans and late results do nothing.
    std::shared_ptr<bool> alive_;
};

}  // namespace app
