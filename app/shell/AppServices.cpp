#include "app/shell/AppServices.h"

#include <QThreadPool>

#include <utility>

#include "app/capture/OCRService.h"
#include "app/capture/ScreenshotWatcher.h"
#include "app/cards/CardStyle.h"
#include "app/exchange/QtFilePicker.h"
#include "app/exchange/SnippetImport.h"
#include "app/exchange/StowboxTransfer.h"
#include "app/expander/KeywordExpander.h"
#include "app/feedback/CaptureToast.h"
#include "app/feedback/HUD.h"
#include "app/feedback/HudWindow.h"
#include "app/kit/FloatingPanel.h"
#include "app/palette/PickerPanel.h"
#include "app/panels/CaretPicker.h"
#include "app/panels/CaretPickerView.h"
#include "app/panels/DoubleTapCommandMonitor.h"
#include "app/panels/EditPanel.h"
#include "app/panels/FloatingPill.h"
#include "app/panels/TagPanel.h"
#include "app/paste/ClipboardText.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/AppDefaults.h"
#include "app/settings/AppSettings.h"
#include "app/shell/HotKeyCenter.h"
#include "app/sync/SyncService.h"
#include "app/tour/Onboarding.h"
#include "app/tour/TourModel.h"
#include "base/Clock.h"
#include "base/Executor.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "core/Placeholders.h"
#include "core/SecretDetector.h"
#include "platform/FocusSecureInputProbe.h"
#include "platform/KeyMonitorHub.h"
#include "platform/x11/AtspiFocusTracker.h"
#include "platform/x11/AutostartLoginItems.h"
#include "platform/x11/ChildProcessRecognizer.h"
#include "platform/x11/InotifyDirectoryWatcher.h"
#include "platform/x11/QtMainExecutor.h"
#include "platform/x11/QtScheduler.h"
#include "platform/x11/QtScreenSnipper.h"
#include "platform/x11/TesseractRecognizer.h"
#include "platform/x11/X11HotKeyBackend.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "sync/couch/CouchTransport.h"
#include "sync/couch/KeychainSecretStore.h"

namespace app {
namespace {

// Work of the exchange off the main thread, on Qt's global pool.
class PoolExecutor final : public base::Executor {
public:
    void execute(std::function<void()> work) override {
        QThreadPool::globalInstance()->start(std::move(work));
    }
};

}  // namespace

struct AppServices::TourServices {
    TourModel::Services services;
};

AppServices::AppServices() : store_(core::ClipStore::shared()) {
    // 1. The store: its first use creates the data folder and opens the database (a database
    //    that cannot be opened ends the process there).
    // 2. The settings, read from the defaults store.
    loginItems_ = std::make_unique<platform::x11::AutostartLoginItems>();
    settings_ = std::make_unique<AppSettings>(AppDefaults::store(), store_, *loginItems_);
    AppSettings::install(settings_.get());
    // 3, 4. What the core must know before the first capture.
    store_.setRetentionLimit(settings_->retentionLimit());
    core::SecretDetector::autoExpiryEnabled.store(settings_->secretAutoExpiry());
    // 5. "{clipboard}": the pasteboard's text once the desktop services exist, else nothing
    //    (the self-test runs without them).
    core::Placeholders::clipboardProvider = [this] {
        return clipboardText_ ? clipboardText_->read() : std::string();
    };
}

AppServices::~AppServices() {
    // Only tests get here. Uninstall before the services go, in the reverse order of building.
    core::Placeholders::clipboardProvider = nullptr;
    if (desktopStarted()) {
        SyncService::install(nullptr);
        Onboarding::install(nullptr);
        PickerPanelController::install(nullptr);
        EditPanelController::install(nullptr);
        TagPanelController::install(nullptr);
        FloatingPillController::install(nullptr);
        DoubleTapCommandMonitor::install(nullptr);
        CaretPickerController::install(nullptr);
        SnippetImport::install(nullptr);
        StowboxTransfer::install(nullptr);
        KeywordExpander::install(nullptr);
        ScreenshotWatcher::install(nullptr);
        OCRService::install(nullptr);
        StackManager::install(nullptr);
        PasteService::install(nullptr);
        CardStyle::install(nullptr, nullptr, nullptr);
        CaptureToast::install(nullptr);
        HUD::install(nullptr, nullptr);
        HotKeyCenter::install(nullptr);
    }
    AppSettings::install(nullptr);
}

base::DefaultsStore& AppServices::defaults() const {
    return settings_->defaults();
}
base::Clock& AppServices::clock() const {
    return base::Clock::system();
}

void AppServices::startDesktop(const std::string& recognizerProgram) {
    if (desktopStarted()) return;
    // The main queue first: everything below that hands work back to the main thread takes it
    // from here, never from whatever base::Executor::main() was when it was first used.
    mainExecutor_ = std::make_unique<platform::x11::QtMainExecutor>();
    scheduler_ = std::make_unique<platform::x11::QtScheduler>();

    // One of each desktop service for the whole program.
    workspace_ = std::make_unique<platform::x11::X11Workspace>();
    pasteboard_ = std::make_unique<platform::x11::X11Pasteboard>();
    clipboardText_ = std::make_unique<ClipboardText>(*pasteboard_, *scheduler_);
    // One key sender: its worker thread runs every script in order, so a paste key never lands
    // inside an expansion, and the expander's pauses are slept there, never on the main thread.
    // The sender notes what it injects, so the monitor drops exactly our own keys and still
    // reports those that other programs type for the user.
    auto sentKeys = std::make_shared<platform::x11::SentKeys>();
    keySender_ = std::make_unique<platform::x11::X11KeySender>(std::string(), sentKeys);
    keyMonitor_ = std::make_unique<platform::x11::X11KeyMonitor>(std::string(), sentKeys);
    keyMonitorHub_ = std::make_unique<platform::KeyMonitorHub>(*keyMonitor_);
    watcherKeys_ = keyMonitorHub_->channel();
    doubleTapKeys_ = keyMonitorHub_->channel();
    expanderKeys_ = keyMonitorHub_->channel();
    focusTracker_ = std::make_unique<platform::x11::AtspiFocusTracker>();
    secureInputProbe_ = std::make_unique<platform::FocusSecureInputProbe>(*focusTracker_);

    hotKeyBackend_ = std::make_unique<platform::x11::X11HotKeyBackend>();
    hotKeys_ = std::make_unique<HotKeyCenter>(*hotKeyBackend_);
    HotKeyCenter::install(hotKeys_.get());

    hudPresenter_ = std::make_unique<HudWindowPresenter>();
    HUD::install(scheduler_.get(), hudPresenter_.get());
    // A data folder the store cannot write was reported on standard output before any window
    // existed (the store opens first); once the HUD can show it, the user sees it too, instead
    // of what would look like an empty history.
    if (const std::optional<std::string> problem = store_.openProblem()) {
        scheduler_->postAfter(
            1.0, [text = *problem] { HUD::show(text, "exclamationmark.triangle.fill"); });
    }
    toast_ = std::make_unique<CaptureToast>(*scheduler_);
    CaptureToast::install(toast_.get());
    CardStyle::install(&store_, workspace_.get(), mainExecutor_.get());

    paste_ = std::make_unique<PasteService>(*pasteboard_, *keySender_, *workspace_, *scheduler_);
    paste_->setClipboardFetcher([text = clipboardText_.get()](std::function<void()> done) {
        text->prepare(std::move(done));
    });
    PasteService::install(paste_.get());
    stack_ = std::make_unique<StackManager>(defaults(), store_, *paste_);
    StackManager::install(stack_.get());

    if (recognizerProgram.empty())
        recognizer_ = std::make_unique<platform::x11::TesseractRecognizer>();
    else
        recognizer_ = std::make_unique<platform::x11::ChildProcessRecognizer>(recognizerProgram);
    snipper_ = std::make_unique<platform::x11::QtScreenSnipper>();
    ocr_ = std::make_unique<OCRService>(*recognizer_, *snipper_, *pasteboard_, *scheduler_, store_);
    OCRService::install(ocr_.get());

    screenshotFolder_ = std::make_unique<platform::x11::InotifyDirectoryWatcher>();
    OCRService* ocr = ocr_.get();
    CaptureToast* toast = toast_.get();
    screenshots_ = std::make_unique<ScreenshotWatcher>(
        ScreenshotWatcher::Services{*screenshotFolder_, *scheduler_, store_, *settings_, clock()},
        ScreenshotWatcher::Hooks{
            [ocr](const std::string& path, std::function<void(const std::string&)> done) {
                ocr->recognizeText(path, OCRService::Priority::utility,
                                   [done = std::move(done)](std::string text) { done(text); });
            },
            [toast](const std::optional<std::string>& image, const std::string& title,
                    const std::optional<std::string>& subtitle) {
                toast->show(image, title, subtitle);
            },
            {}});
    ScreenshotWatcher::install(screenshots_.get());

    AppSettings* settings = settings_.get();
    expander_ = std::make_unique<KeywordExpander>(
        KeywordExpander::Services{store_, *expanderKeys_, *keySender_, *workspace_, *mainExecutor_,
                                  base::NotificationCenter::defaultCenter(),
                                  [settings] { return settings->ignoredBundleIds(); }, clock()});
    // "{clipboard}" in a snippet is read off the main thread before the expansion is typed.
    expander_->setClipboardFetcher([text = clipboardText_.get()](std::function<void()> done) {
        text->prepare(std::move(done));
    });
    KeywordExpander::install(expander_.get());

    filePicker_ = std::make_unique<QtFilePicker>();
    background_ = std::make_unique<PoolExecutor>();
    transfer_ =
        std::make_unique<StowboxTransfer>(store_, *filePicker_, *background_, *mainExecutor_);
    StowboxTransfer::install(transfer_.get());
    snippetImport_ = std::make_unique<SnippetImport>(store_, *filePicker_);
    SnippetImport::install(snippetImport_.get());

    // The quick panels. The palette's hooks in them are filled by the application's seam.
    caretClicks_ = keyMonitorHub_->channel();
    caretPicker_ = std::make_unique<CaretPickerController>(
        store_, *paste_, *focusTracker_, *workspace_, *settings_, caretClicks_.get());
    CaretPickerController::install(caretPicker_.get());
    doubleTap_ = std::make_unique<DoubleTapCommandMonitor>(*doubleTapKeys_, clock());
    DoubleTapCommandMonitor::install(doubleTap_.get());
    pill_ = std::make_unique<FloatingPillController>(store_, *paste_, *settings_, *mainExecutor_);
    FloatingPillController::install(pill_.get());
    tagPanel_ = std::make_unique<TagPanelController>(store_, *scheduler_, *settings_);
    TagPanelController::install(tagPanel_.get());
    editPanel_ = std::make_unique<EditPanelController>(store_, *settings_);
    EditPanelController::install(editPanel_.get());
    paletteClicks_ = keyMonitorHub_->channel();
    palette_ = std::make_unique<PickerPanelController>(PickerPanelController::Services{
        store_, *paste_, *stack_, *settings_, defaults(), *workspace_, *scheduler_, clock(),
        *mainExecutor_, paletteClicks_.get()});
    PickerPanelController::install(palette_.get());
    tour_ = std::make_unique<TourServices>(TourServices{
        TourModel::Services{base::NotificationCenter::defaultCenter(), *mainExecutor_, *scheduler_,
                            *keySender_, defaults(), store_, *settings_}});
    Onboarding::install(&tour_->services);

    // Sync: the server and user from the settings, the password from the desktop keyring,
    // checked at every start(); the engine passes on its own worker.
    syncSecrets_ = std::make_unique<syncing::KeychainSecretStore>();
    sync_ = std::make_unique<SyncService>(
        store_, defaults(), *syncSecrets_,
        [](const SyncService::ServerSettings& server)
            -> syncing::Result<std::shared_ptr<syncing::Transport>> {
            syncing::CouchTransport::Settings couch;
            couch.url = QString::fromStdString(server.url);
            couch.user = QString::fromStdString(server.user);
            couch.password = QString::fromStdString(server.password);
            couch.downloads = QString::fromStdString(server.downloads);
            auto transport = syncing::CouchTransport::create(std::move(couch));
            if (!transport) return transport.error();
            return std::shared_ptr<syncing::Transport>(std::move(transport.value()));
        },
        clock(), *mainExecutor_, SyncService::Options{});
    SyncService::install(sync_.get());
}

ClipboardWatcher::Services AppServices::watcherServices() const {
    return ClipboardWatcher::Services{*pasteboard_, *workspace_, *watcherKeys_, *scheduler_,
                                      store_,       *settings_,  clock()};
}

ClipboardWatcher::Hooks AppServices::watcherHooks() const {
    PasteService* paste = paste_.get();
    OCRService* ocr = ocr_.get();
    CaptureToast* toast = toast_.get();
    ClipboardWatcher::Hooks hooks;
    hooks.selfWriteChangeCount = [paste] { return paste->selfWriteChangeCount(); };
    hooks.recognizeText = [ocr](const std::string& path,
                                std::function<void(const std::string&)> done) {
        ocr->recognizeText(path, OCRService::Priority::utility,
                           [done = std::move(done)](std::string text) { done(text); });
    };
    hooks.showToast = [toast](const std::optional<std::string>& image, const std::string& title,
                              const std::optional<std::string>& subtitle) {
        toast->show(image, title, subtitle);
    };
    return hooks;
}

}  // namespace app
