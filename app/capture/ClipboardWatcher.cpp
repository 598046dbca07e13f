#include "app/capture/ClipboardWatcher.h"

#include <algorithm>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "app/paste/PasteService.h"
#include "app/settings/AppSettings.h"
#include "app/settings/TourEvents.h"
#include "base/Clock.h"
#include "base/Files.h"
#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "core/SecretDetector.h"
#include "platform/KeyMonitor.h"
#include "platform/Workspace.h"

namespace app {

namespace {

namespace types = platform::PasteboardTypes;

std::string replaceLineFeeds(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string lowerExtension(const std::filesystem::path& path) {
    return base::text::toLower(path.extension().string());
}

// The bytes of a regular file. The path comes from another program, so anything else (a pipe
// that would block the open or the read, a device that never ends, a file too large to hold)
// counts as unreadable.
std::optional<platform::PasteboardBytes> readFile(const std::filesystem::path& path) {
    const auto read = base::readFileCapped(path, base::maxImageFileBytes);
    if (!read) return std::nullopt;
    return platform::PasteboardBytes(read.value().begin(), read.value().end());
}

// Any bitmap format QImage reads (TIFF, JPEG, BMP, WebP, ...) as PNG bytes.
std::optional<platform::PasteboardBytes> convertToPNG(const platform::PasteboardBytes& data) {
    QImage image = QImage::fromData(QByteArray::fromRawData(
        reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    return platform::PasteboardBytes(png.begin(), png.end());
}

}  // namespace

ClipboardWatcher::ClipboardWatcher(Services services, Hooks hooks, QObject* parent)
    : QObject(parent),
      services_(services),
      hooks_(std::move(hooks)),
      lastChangeCount_(services.pasteboard.changeCount()),
      checkQueued_(std::make_shared<std::atomic<bool>>(false)),
      alive_(std::make_shared<bool>(true)) {}

ClipboardWatcher::~ClipboardWatcher() {
    *alive_ = false;
    services_.keyMonitor.setHandler({});
}

void ClipboardWatcher::start() {
    reload("");
    setCapturedToday(services_.store.capturedTodayCount());

    services_.keyMonitor.setHandler([this](const platform::KeyMonitorEvent& event) {
        // Ctrl+C and Ctrl+Shift+C (a terminal's copy key); other modifiers do not matter.
        if (event.type == platform::KeyMonitorEvent::Type::keyDown && event.key &&
            *event.key == platform::Key::c && (event.modifiers & platform::kCommand) != 0) {
            lastCmdC_ = services_.clock.uptime();
        }
    });
    services_.keyMonitor.start();

    timer_ = platform::ScheduledTask(
        services_.scheduler,
        services_.scheduler.repeating(kPollInterval, [this] { checkPasteboard(); }));
    sweepTimer_ = platform::ScheduledTask(
        services_.scheduler, services_.scheduler.repeating(kSweepInterval, [this] {
            if (services_.store.sweepExpired()) reload(lastSearch_);
            services_.store.enforceAgeRetention(static_cast<int>(
                std::clamp<std::int64_t>(services_.settings.retentionDays(), 0, 1'000'000)));
            // One bounded step of giving back what deleted texts held.
            services_.store.compactAtIdle();
        }));
}

void ClipboardWatcher::pasteboardDidChange() {
    if (checkQueued_->exchange(true)) return;
    std::weak_ptr<bool> alive = alive_;
    services_.scheduler.post([this, alive, queued = checkQueued_] {
        queued->store(false);
        auto live = alive.lock();
        if (live && *live) checkPasteboard();
    });
}

bool ClipboardWatcher::connectDesktopClipboard() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return false;
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
            [this](QClipboard::Mode mode) {
                if (mode == QClipboard::Clipboard) pasteboardDidChange();
            });
    return true;
}

void ClipboardWatcher::reload(const std::string& query) {
    lastSearch_ = query;
    setItems(services_.store.search(query, kHistoryLimit));
}

void ClipboardWatcher::setItems(std::vector<core::ClipItem> items) {
    items_ = std::move(items);
    emit itemsChanged();
}

void ClipboardWatcher::setCapturedToday(std::int64_t count) {
    capturedToday_ = count;
    emit capturedTodayChanged();
}

void ClipboardWatcher::checkPasteboard() {
    platform::Pasteboard& pasteboard = services_.pasteboard;
    const std::int64_t count = pasteboard.changeCount();
    if (count == lastChangeCount_) return;
    // Seen from here on, whatever follows: a skipped change is never captured later.
    lastChangeCount_ = count;

    if (services_.settings.capturePaused()) return;
    const std::int64_t ownWrite = hooks_.selfWriteChangeCount ? hooks_.selfWriteChangeCount()
                                  : PasteService::sharedIfInstalled()
                                      ? PasteService::sharedIfInstalled()->selfWriteChangeCount()
                                      : -1;
    if (count == ownWrite) return;

    Source source;
    if (auto app = services_.workspace.frontmostApp()) {
        if (!app->appId.empty()) {
            const auto& ignored = services_.settings.ignoredBundleIds();
            if (std::find(ignored.begin(), ignored.end(), app->appId) != ignored.end()) return;
            if (PasteService::terminalBundleIds().count(app->appId) != 0 &&
                services_.clock.uptime() - lastCmdC_ > kCopyKeyWindow) {
                return;
            }
            source.bundleId = app->appId;
        }
        if (!app->name.empty()) source.name = app->name;
    }

    // The content comes later: its owner may take seconds to send it, and the main thread
    // never waits for another application.
    std::weak_ptr<bool> alive = alive_;
    ++pendingReads_;
    pasteboard.readContent({.within = kReadBound}, services_.scheduler,
                           [this, alive, source](platform::PasteboardContent content) {
                               auto live = alive.lock();
                               if (!live || !*live) return;
                               --pendingReads_;
                               capture(content, source);
                           });
}

void ClipboardWatcher::capture(const platform::PasteboardContent& content, const Source& source) {
    // Paused while the owner was still sending: the user asked for nothing more to be kept.
    if (services_.settings.capturePaused()) return;
    if (platform::carriesPrivacyMarker(content.types)) return;
    if (captureFiles(content.filePaths, source)) return;
    if (content.text && captureText(*content.text, source)) return;
    if (!content.image) return;
    if (content.imageType == types::gif) {
        captureGIF(*content.image, source);
        return;
    }
    captureBitmap(*content.image, content.imageType == types::png, source);
}

bool ClipboardWatcher::captureFiles(const std::vector<std::string>& paths, const Source& source) {
    if (paths.empty()) return false;

    if (paths.size() == 1 && lowerExtension(paths.front()) == ".gif") {
        if (auto bytes = readFile(paths.front())) {
            if (auto file = writeImageFile(*bytes, ".gif")) {
                storeImage(*file, source, /*gif=*/true);
                return true;
            }
        }
        // Unreadable or not copied: stored as a file reference below.
    }

    std::string text;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) text += '\n';
        text += paths[i];
    }
    services_.store.insert(text, core::ClipKind::file,
                           {.sourceApp = source.name, .sourceBundleId = source.bundleId});
    didCapture(core::ClipKind::file, text);
    return true;
}

bool ClipboardWatcher::captureText(const std::string& text, const Source& source) {
    const std::string trimmed = base::text::trimWhitespace(text);
    if (trimmed.empty()) return false;

    const auto expiry = core::SecretDetector::expiryDate(text, services_.clock);
    services_.store.insert(
        text, core::ClipKind::text,
        {.sourceApp = source.name, .sourceBundleId = source.bundleId, .expiresAt = expiry});
    if (services_.settings.showCaptureToasts()) {
        const std::string title =
            expiry ? std::string("Secret copied — expires in 60s")
                   : base::text::truncateGraphemes(replaceLineFeeds(trimmed), 48);
        std::optional<std::string> subtitle;
        if (source.name) subtitle = "From " + *source.name + " · in stowbox";
        toast(std::nullopt, title, subtitle);
    }
    didCapture(core::ClipKind::text, text);
    return true;
}

bool ClipboardWatcher::captureGIF(const platform::PasteboardBytes& data, const Source& source) {
    auto file = writeImageFile(data, ".gif");
    if (!file) return false;
    storeImage(*file, source, /*gif=*/true);
    return true;
}

void ClipboardWatcher::captureBitmap(const platform::PasteboardBytes& data, bool isPNG,
                                     const Source& source) {
    std::optional<platform::PasteboardBytes> png = isPNG ? data : convertToPNG(data);
    if (!png) return;
    // PNG bytes are written as they came: never decoded and encoded again.
    auto file = writeImageFile(*png, ".png");
    if (!file) return;
    storeImage(*file, source, /*gif=*/false);
}

void ClipboardWatcher::storeImage(const std::filesystem::path& file, const Source& source,
                                  bool gif) {
    const std::string path = file.string();
    auto clip = services_.store.insert(
        "", core::ClipKind::image,
        {.sourceApp = source.name, .sourceBundleId = source.bundleId, .imagePath = path});
    if (services_.settings.showCaptureToasts()) {
        std::optional<std::string> subtitle;
        if (source.name) subtitle = "From " + *source.name;
        toast(path, gif ? "GIF captured" : "Image captured", subtitle);
    }
    didCapture(core::ClipKind::image, "");

    if (gif || !clip || !hooks_.recognizeText) return;
    std::weak_ptr<bool> alive = alive_;
    const std::int64_t id = clip->id;
    hooks_.recognizeText(path, [this, alive, id](const std::string& text) {
        auto live = alive.lock();
        if (!live || !*live || text.empty()) return;
        services_.store.updateText(id, text);
        reload(lastSearch_);
    });
}

void ClipboardWatcher::didCapture(core::ClipKind kind, const std::string& storedText) {
    setCapturedToday(services_.store.capturedTodayCount());
    reload(lastSearch_);
    // The preview of what was just stored or refreshed: the list's first row is any pinned clip
    // or snippet, or a row of the search in force, and would name something else.
    core::ClipItem captured;
    captured.kind = kind;
    captured.text = storedText;
    const std::string preview =
        base::text::truncateGraphemes(replaceLineFeeds(captured.preview()), 28);
    base::NotificationCenter::defaultCenter().post(
        TourEvents::didCapture, this,
        base::UserInfo{{"kind", std::string(core::rawValue(kind))}, {"preview", preview}});
}

void ClipboardWatcher::toast(const std::optional<std::string>& imagePath, const std::string& title,
                             const std::optional<std::string>& subtitle) {
    if (hooks_.showToast) hooks_.showToast(imagePath, title, subtitle);
}

std::optional<std::filesystem::path> ClipboardWatcher::writeImageFile(
    const platform::PasteboardBytes& data, const char* extension) {
    const std::filesystem::path path =
        services_.store.imagesDirectory() / ("clip-" + base::newUuidUpper() + extension);
    if (!base::writePrivateFile(path, data)) return std::nullopt;
    return path;
}

}  // namespace app
