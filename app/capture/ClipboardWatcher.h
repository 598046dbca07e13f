#pragma once
// ClipboardWatcher: the capture engine for the desktop clipboard. It polls the pasteboard's
// change count every 0.3 s and, besides the poll, queues one check onto the main thread when
// the pasteboard announces a change (pasteboardDidChange()), so a copy is stored within
// milliseconds and copies made in quick succession are each seen. Each new change count is
// recorded at once: a change skipped for any reason is never captured later, and what is on the
// pasteboard when the watcher is created is never captured.
//
// A change is skipped while capture is paused, when it is the program's own write, when the
// frontmost application (the clip's source) is ignored, or when it is a terminal and no Ctrl+C
// (Ctrl+Shift+C) was seen within the last second: all decided when the change is seen. Its
// content is then read without the main thread waiting (Pasteboard::readContent, up to
// kReadBound for a slow owner; answers come in the order of the changes, so a copy made while
// an earlier owner is still sending is stored after it) and captured when it arrives, unless
// capture was paused meanwhile or the content carries a concealed, transient or generated
// marker. An owner that sends nothing in time stores nothing. Of the content, the first of: file
// references (one GIF file counts as a GIF image), text, GIF data, PNG data, other image data
// (converted to PNG) becomes one clip in the store. Images go to files in the store's images folder
// ("clip-<UUID>.gif|png"; PNG bytes as they are). After storing it shows the toast (when the
// setting is on; never for files), refreshes the history list and today's count, posts
// "QuorvelDidCapture" with a preview of the clip it stored or refreshed, and hands PNG images to
// text recognition, whose text is written back into the clip.
//
// It also holds the history list the popover shows (items, lastSearch, capturedToday) and runs
// the 10 s expiry sweep with the age retention.
//
// Identity type, created and used on the main thread only. The collaborators must outlive it.
// Its timers and key handler stop with it; a recognition result arriving after it is gone
// does nothing.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "app/capture/CaptureHooks.h"
#include "core/ClipItem.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"

namespace base {
class Clock;
}
namespace core {
class ClipStore;
}
namespace platform {
class KeyMonitor;
class Workspace;
}  // namespace platform

namespace app {

class AppSettings;

class ClipboardWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr double kPollInterval = 0.3;
    static constexpr double kSweepInterval = 10.0;
    // A terminal's copy counts when a copy key was seen at most this long before the check.
    static constexpr double kCopyKeyWindow = 1.0;
    static constexpr int kHistoryLimit = 200;
    // How long the owner of a copy may take to send its content, in seconds.
    static constexpr double kReadBound = 10.0;

    struct Services {
        platform::Pasteboard& pasteboard;
        platform::Workspace& workspace;
        // The watcher's own global key stream (it installs its handler there).
        platform::KeyMonitor& keyMonitor;
        platform::Scheduler& scheduler;
        core::ClipStore& store;
        AppSettings& settings;
        // Its uptime times the copy-key window.
        base::Clock& clock;
    };
    struct Hooks {
        // The change count of the program's own last write; empty: the installed paste
        // service's, or -1 when none is installed.
        std::function<std::int64_t()> selfWriteChangeCount;
        // Empty: images are stored without recognition.
        RecognizeText recognizeText;
        // Empty: no toast.
        ShowToast showToast;
    };

    ClipboardWatcher(Services services, Hooks hooks, QObject* parent = nullptr);
    ~ClipboardWatcher() override;
    ClipboardWatcher(const ClipboardWatcher&) = delete;
    ClipboardWatcher& operator=(const ClipboardWatcher&) = delete;

    // Loads the history list, starts the copy-key monitor, the poll and the sweep. Call once.
    void start();

    // The pasteboard announced a change: queues one check onto the main thread. Queued, never
    // run inside the call, so that an own write records its change count before the check
    // sees it. Any thread may call it.
    void pasteboardDidChange();

    // Connects the desktop clipboard's change signal to pasteboardDidChange() for as long as
    // the watcher lives. Needs a QGuiApplication; without one it does nothing and returns false.
    bool connectDesktopClipboard();

    // lastSearch = query; items = the store's search for it, limit 200.
    void reload(const std::string& query);

    const std::vector<core::ClipItem>& items() const { return items_; }
    std::int64_t capturedToday() const { return capturedToday_; }
    const std::string& lastSearch() const { return lastSearch_; }
    std::int64_t lastChangeCount() const { return lastChangeCount_; }
    // Changes whose content was asked for and has not arrived yet.
    int pendingReads() const { return pendingReads_; }

signals:
    void itemsChanged();
    void capturedTodayChanged();

private:
    struct Source {
        std::optional<std::string> name;
        std::optional<std::string> bundleId;
    };

    void checkPasteboard();
    void capture(const platform::PasteboardContent& content, const Source& source);
    bool captureFiles(const std::vector<std::string>& paths, const Source& source);
    bool captureText(const std::string& text, const Source& source);
    bool captureGIF(const platform::PasteboardBytes& data, const Source& source);
    void captureBitmap(const platform::PasteboardBytes& data, bool isPNG, const Source& source);
    void storeImage(const std::filesystem::path& file, const Source& source, bool gif);
    void didCapture(core::ClipKind kind, const std::string& storedText);
    void toast(const std::optional<std::string>& imagePath, const std::string& title,
               const std::optional<std::string>& subtitle);
    std::optional<std::filesystem::path> writeImageFile(const platform::PasteboardBytes& data,
                                                        const char* extension);
    void setItems(std::vector<core::ClipItem> items);
    void setCapturedToday(std::int64_t count);

    Services services_;
    Hooks hooks_;

    std::vector<core::ClipItem> items_;
    std::int64_t capturedToday_ = 0;
    platform::ScheduledTask timer_;
    platform::ScheduledTask sweepTimer_;
    double lastCmdC_ = 0;
    std::int64_t lastChangeCount_;
    int pendingReads_ = 0;
    std::string lastSearch_;

    // A check queued by the change signal that has not run yet; further signals before it runs
    // add nothing, since the check reads the latest count.
    std::shared_ptr<std::atomic<bool>> checkQueued_;
    // Expires with the watcher, so late results and queued checks do nothing.
    std::shared_ptr<bool> alive_;
};

}  // namespace app
