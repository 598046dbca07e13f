#include "app/capture/ScreenshotWatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <system_error>
#include <utility>

#include <QStandardPaths>
#include <QString>

#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/Shared.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "platform/DirectoryWatcher.h"
#include "platform/Scheduler.h"

namespace app {

namespace {

base::Installed<ScreenshotWatcher> gShared{"ScreenshotWatcher"};

struct Entry {
    double createdAt = 0;
    bool regular = false;
    long long size = 0;
};

// The entry itself, never what a symlink points to. Creation time where the file system keeps
// one, else the last modification (a file moved in keeps an old one, so it is not taken).
std::optional<Entry> inspect(const std::filesystem::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &info) != 0) {
        return std::nullopt;
    }
    Entry entry;
    entry.regular = S_ISREG(info.stx_mode);
    entry.size = static_cast<long long>(info.stx_size);
    const statx_timestamp& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    entry.createdAt = static_cast<double>(stamp.tv_sec) + stamp.tv_nsec / 1e9;
    return entry;
}

// Copies a regular file without following a symlink put in its place after the listing, and
// without waiting on a pipe put there (refused as not regular).
bool copyRegularFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto read = base::readFileCapped(from, base::maxImageFileBytes, base::Links::refuse);
    return read && base::writePrivateFile(to, read.value());
}

bool isScreenshotExtension(const std::filesystem::path& file) {
    const std::string ext = base::text::toLower(file.extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".heic";
}

std::filesystem::path standardLocation(QStandardPaths::StandardLocation location) {
    return std::filesystem::path(QStandardPaths::writableLocation(location).toStdString());
}

}  // namespace

ScreenshotWatcher::ScreenshotWatcher(Services services, Hooks hooks)
    : services_(services),
      hooks_(std::move(hooks)),
      startedAt_(services.clock.now()),
      alive_(std::make_shared<bool>(true)) {}

ScreenshotWatcher::~ScreenshotWatcher() {
    *alive_ = false;
    services_.folderWatch.stop();
    if (sharedIfInstalled() == this) install(nullptr);
}

ScreenshotWatcher& ScreenshotWatcher::shared() {
    return gShared.get();
}
ScreenshotWatcher* ScreenshotWatcher::sharedIfInstalled() {
    return gShared.isInstalled() ? &gShared.get() : nullptr;
}
void ScreenshotWatcher::install(ScreenshotWatcher* watcher) {
    gShared.install(watcher);
}

std::filesystem::path ScreenshotWatcher::defaultDirectory() {
    std::error_code ec;
    const std::filesystem::path pictures = standardLocation(QStandardPaths::PicturesLocation);
    if (!pictures.empty()) {
        if (std::filesystem::is_directory(pictures / "Screenshots", ec)) {
            return pictures / "Screenshots";
        }
        if (std::filesystem::is_directory(pictures, ec)) return pictures;
    }
    return standardLocation(QStandardPaths::DesktopLocation);
}

std::filesystem::path ScreenshotWatcher::directory() const {
    return hooks_.directory ? hooks_.directory() : defaultDirectory();
}

void ScreenshotWatcher::start() {
    stop();
    startedAt_ = services_.clock.now();
    const std::string folder = directory().string();
    if (auto watching = services_.folderWatch.start(folder, [this] { folderChanged(); });
        !watching) {
        base::logf("cannot watch screenshot folder {}", folder);
        return;
    }
    base::logf("watching screenshot folder {}", folder);
}

void ScreenshotWatcher::stop() {
    services_.folderWatch.stop();
}

bool ScreenshotWatcher::isRunning() const {
    return services_.folderWatch.isWatching();
}

void ScreenshotWatcher::folderChanged() {
    scan();
    std::weak_ptr<bool> alive = alive_;
    for (const double delay : {kFirstRescan, kSecondRescan}) {
        services_.scheduler.postAfter(delay, [this, alive] {
            auto live = alive.lock();
            if (live && *live) scan();
        });
    }
}

void ScreenshotWatcher::scan() {
    if (services_.settings.capturePaused()) return;
    std::error_code ec;
    std::filesystem::directory_iterator it(directory(), ec);
    if (ec) return;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const std::filesystem::path path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.') continue;
        if (!isScreenshotExtension(path)) continue;
        if (processed_.count(name) != 0) continue;
        const auto entry = inspect(path);
        if (!entry || !(entry->createdAt > startedAt_ - kTimestampSlack)) continue;
        if (!entry->regular) continue;
        // Still being written: taken by the scan that follows its completion.
        if (entry->size == 0 || services_.folderWatch.isBeingWritten(name)) continue;
        if (!isScreenshot(path)) continue;
        processed_.insert(name);
        ingest(path);
    }
}

bool ScreenshotWatcher::isScreenshot(const std::filesystem::path& file) {
    return base::text::toLower(file.filename().string()).rfind("screenshot", 0) == 0;
}

void ScreenshotWatcher::ingest(const std::filesystem::path& file) {
    const std::filesystem::path copy = services_.store.imagesDirectory() /
                                       ("shot-" + base::newUuidUpper() + file.extension().string());
    if (!copyRegularFile(file, copy)) return;

    const std::string path = copy.string();
    auto clip = services_.store.insert("", core::ClipKind::image,
                                       {.sourceApp = std::string("Screenshot"), .imagePath = path});
    if (hooks_.showToast) {
        hooks_.showToast(path, "Screenshot captured",
                         std::string("In your stowbox — reading text…"));
    }
    if (onCapture) onCapture();

    if (!clip || !hooks_.recognizeText) return;
    std::weak_ptr<bool> alive = alive_;
    const std::int64_t id = clip->id;
    core::ClipStore& store = services_.store;
    hooks_.recognizeText(path, [this, &store, alive, id](const std::string& text) {
        if (text.empty()) return;
        store.updateText(id, text);
        auto live = alive.lock();
        if (live && *live && onCapture) onCapture();
    });
}

}  // namespace app
