#pragma once
// AppServices: the composition root. It builds every long-lived service of the program exactly
// once, over the desktop's real backends (chosen here and nowhere else), in the order process
// start and launch need them, owns them, and installs each one behind its `shared()`. Nothing
// builds itself on first use: a service asked for before it is installed ends the process with
// a line naming it.
//
// Two phases, because the self-test runs without a display:
//   - the constructor is process start's steps 1 to 5: the store, the settings (installed), the
//     retention limit and secret expiry pushed into the core, and the "{clipboard}" source (the
//     empty string until the desktop services exist);
//   - startDesktop(), once a QApplication exists: the main executor and scheduler, then one
//     workspace, one pasteboard, one key sender, one global key stream shared by every consumer,
//     the focus tracker, the hot-key registry, the HUD and toast, the card styling, the paste
//     service and stack, recognition, the screenshot watcher, the keyword expander, the
//     archive and snippet exchange, the quick panels (caret picker, double tap, pill, Edit
//     Clip, Organize Capture), the palette, the tour's services and sync (over the
//     CouchDB-compatible back end and the desktop keyring), each installed as soon as it is built.
//
// Identity type; one per process, made and used on the main thread. The program never destroys
// it (the services end with the process, and X connections and worker threads must not be torn
// down among the static destructors); tests may, after the application's event loop is done.

#include <memory>
#include <string>

#include "app/capture/ClipboardWatcher.h"

namespace base {
class Clock;
class DefaultsStore;
class Executor;
}  // namespace base
namespace core {
class ClipStore;
}
namespace syncing {
class SecretStore;
}
namespace platform {
class DirectoryWatcher;
class FocusTracker;
class HotKeyBackend;
class KeyMonitor;
class KeyMonitorHub;
class KeySender;
class LoginItems;
class Pasteboard;
class ScreenSnipper;
class SecureInputProbe;
class TextRecognizer;
class Workspace;
}  // namespace platform

namespace app {

class AppSettings;
class CaptureToast;
class CaretPickerController;
class DoubleTapCommandMonitor;
class EditPanelController;
class FloatingPillController;
class TagPanelController;
class ClipboardText;
class FilePicker;
class HotKeyCenter;
class HudPresenter;
class KeywordExpander;
class OCRService;
class PasteService;
class PickerPanelController;
class ScreenshotWatcher;
class SnippetImport;
class StackManager;
class StowboxTransfer;
class SyncService;

class AppServices {
public:
    AppServices();
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // Builds and installs the desktop services. Main thread, once, after the QApplication.
    // `recognizerProgram`: the program that recognises text in a child process of its own
    // (ChildProcessRecognizer); empty: recognition runs in this process.
    void startDesktop(const std::string& recognizerProgram = {});
    bool desktopStarted() const { return scheduler_ != nullptr; }

    core::ClipStore& store() const { return store_; }
    base::DefaultsStore& defaults() const;
    AppSettings& settings() const { return *settings_; }
    base::Clock& clock() const;

    // Desktop services (after startDesktop()).
    base::Executor& mainExecutor() const { return *mainExecutor_; }
    platform::Scheduler& scheduler() const { return *scheduler_; }
    platform::Workspace& workspace() const { return *workspace_; }
    platform::Pasteboard& pasteboard() const { return *pasteboard_; }
    platform::KeySender& keySender() const { return *keySender_; }
    platform::FocusTracker& focusTracker() const { return *focusTracker_; }
    platform::SecureInputProbe& secureInputProbe() const { return *secureInputProbe_; }
    HotKeyCenter& hotKeys() const { return *hotKeys_; }
    // The clipboard watcher's channel of the global key stream (the expander, the double tap
    // and the caret picker hold their own).
    platform::KeyMonitor& watcherKeyMonitor() const { return *watcherKeys_; }

    // What the application delegate's clipboard watcher is built over.
    ClipboardWatcher::Services watcherServices() const;
    ClipboardWatcher::Hooks watcherHooks() const;

private:
    core::ClipStore& store_;
    std::unique_ptr<platform::LoginItems> loginItems_;
    std::unique_ptr<AppSettings> settings_;

    std::unique_ptr<base::Executor> mainExecutor_;
    std::unique_ptr<platform::Scheduler> scheduler_;
    std::unique_ptr<platform::Workspace> workspace_;
    std::unique_ptr<platform::Pasteboard> pasteboard_;
    std::unique_ptr<ClipboardText> clipboardText_;
    std::unique_ptr<platform::KeySender> keySender_;
    std::unique_ptr<platform::KeyMonitor> keyMonitor_;
    std::unique_ptr<platform::KeyMonitorHub> keyMonitorHub_;
    std::unique_ptr<platform::KeyMonitor> watcherKeys_;
    std::unique_ptr<platform::KeyMonitor> doubleTapKeys_;
    std::unique_ptr<platform::KeyMonitor> expanderKeys_;
    std::unique_ptr<platform::FocusTracker> focusTracker_;
    std::unique_ptr<platform::SecureInputProbe> secureInputProbe_;
    std::unique_ptr<platform::HotKeyBackend> hotKeyBackend_;
    std::unique_ptr<HotKeyCenter> hotKeys_;
    std::unique_ptr<HudPresenter> hudPresenter_;
    std::unique_ptr<CaptureToast> toast_;
    std::unique_ptr<PasteService> paste_;
    std::unique_ptr<StackManager> stack_;
    std::unique_ptr<platform::TextRecognizer> recognizer_;
    std::unique_ptr<platform::ScreenSnipper> snipper_;
    std::unique_ptr<OCRService> ocr_;
    std::unique_ptr<platform::DirectoryWatcher> screenshotFolder_;
    std::unique_ptr<ScreenshotWatcher> screenshots_;
    std::unique_ptr<KeywordExpander> expander_;
    std::unique_ptr<FilePicker> filePicker_;
    std::unique_ptr<base::Executor> background_;
    std::unique_ptr<StowboxTransfer> transfer_;
    std::unique_ptr<SnippetImport> snippetImport_;
    std::unique_ptr<platform::KeyMonitor> caretClicks_;
    std::unique_ptr<CaretPickerController> caretPicker_;
    std::unique_ptr<DoubleTapCommandMonitor> doubleTap_;
    std::unique_ptr<FloatingPillController> pill_;
    std::unique_ptr<TagPanelController> tagPanel_;
    std::unique_ptr<EditPanelController> editPanel_;
    std::unique_ptr<platform::KeyMonitor> paletteClicks_;
    std::unique_ptr<PickerPanelController> palette_;
    std::unique_ptr<syncing::SecretStore> syncSecrets_;
    std::unique_ptr<SyncService> sync_;
    struct TourServices;
    std::unique_ptr<TourServices> tour_;
};

}  // namespace app
