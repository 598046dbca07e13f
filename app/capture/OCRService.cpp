#include "app/capture/OCRService.h"

#include <QRunnable>
#include <QThreadPool>

#include <filesystem>

#include "app/feedback/CaptureToast.h"
#include "app/feedback/HUD.h"
#include "app/paste/PasteService.h"
#include "app/settings/TourEvents.h"
#include "base/NotificationCenter.h"
#include "base/Shared.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "core/SecretDetector.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/ScreenSnipper.h"
#include "platform/TextRecognizer.h"

namespace app {
namespace {

base::Installed<OCRService> gShared{"OCRService"};

void runOnPool(std::function<void()> work, OCRService::Priority priority) {
    QThreadPool::globalInstance()->start(std::move(work),
                                         priority == OCRService::Priority::userInitiated ? 1 : 0);
}

std::string joined(const platform::RecognizedText& found) {
    std::string text;
    auto add = [&](const std::string& piece) {
        if (!text.empty()) text += '\n';
        text += piece;
    };
    for (const auto& payload : found.barcodes) add(payload);
    for (const auto& line : found.lines) add(line);
    return text;
}

}  // namespace

OCRService::OCRService(platform::TextRecognizer& recognizer, platform::ScreenSnipper& snipper,
                       platform::Pasteboard& pasteboard, platform::Scheduler& scheduler,
                       core::ClipStore& store, Background background)
    : recognizer_(recognizer),
      snipper_(snipper),
      pasteboard_(pasteboard),
      scheduler_(scheduler),
      store_(store),
      background_(background ? std::move(background) : Background(runOnPool)) {}

OCRService::~OCRService() {
    if (sharedIfInstalled() == this) install(nullptr);
}

OCRService& OCRService::shared() {
    return gShared.get();
}
OCRService* OCRService::sharedIfInstalled() {
    return gShared.isInstalled() ? &gShared.get() : nullptr;
}
void OCRService::install(OCRService* service) {
    gShared.install(service);
}

void OCRService::captureAndRecognize(
    std::function<void(std::optional<core::ClipItem>)> completion) {
    const std::string destination =
        (store_.imagesDirectory() / ("ocr-" + base::newUuidUpper() + ".png")).string();
    std::weak_ptr<char> alive = alive_;
    const bool started = snipper_.begin(destination, [alive, this, destination, completion](bool) {
        if (!alive.lock()) return;  // the service is gone: nobody is left to store the snip
        std::error_code error;
        if (std::filesystem::exists(destination, error)) {
            recognize(destination, completion);
        } else if (completion) {
            completion(std::nullopt);  // cancelled: nothing to show
        }
    });
    if (!started) {
        HUD::show("Could not launch screencapture", "exclamationmark.triangle.fill");
        if (completion) completion(std::nullopt);
    }
}

void OCRService::recognizeText(const std::string& imagePath, Priority priority,
                               std::function<void(std::string)> completion) {
    platform::TextRecognizer* recognizer = &recognizer_;
    platform::Scheduler* scheduler = &scheduler_;
    background_(
        [recognizer, scheduler, imagePath, completion = std::move(completion)]() mutable {
            std::string text = joined(recognizer->recognize(imagePath));
            scheduler->post([completion = std::move(completion), text = std::move(text)] {
                if (completion) completion(text);
            });
        },
        priority);
}

void OCRService::recognize(const std::string& imagePath,
                           std::function<void(std::optional<core::ClipItem>)> completion) {
    std::weak_ptr<char> alive = alive_;
    recognizeText(
        imagePath, Priority::userInitiated, [alive, this, imagePath, completion](std::string text) {
            // On the main thread (recognizeText's completions always are), so the check and the use
            // of the service below cannot be split by its destruction.
            if (!alive.lock()) return;
            if (base::text::trimWhitespace(text).empty()) {
                std::error_code ignored;
                std::filesystem::remove(imagePath, ignored);
                HUD::show("No text found", "eye.slash");
                if (completion) completion(std::nullopt);
                return;
            }
            std::optional<core::ClipItem> clip =
                store_.insert(text, core::ClipKind::ocr,
                              {.sourceApp = std::string("Screen OCR"),
                               .imagePath = imagePath,
                               .expiresAt = core::SecretDetector::expiryDate(text)});
            if (pasteboard_.writeString(text)) {
                if (PasteService* paste = PasteService::sharedIfInstalled())
                    paste->setSelfWriteChangeCount(pasteboard_.changeCount());
            }
            CaptureToast::shared().show(
                imagePath,
                "Captured " + std::to_string(base::text::graphemeCount(text)) + " characters",
                std::string("On your clipboard \u00b7 in your stowbox"));
            base::NotificationCenter::defaultCenter().post(TourEvents::didCapture, nullptr,
                                                           {{"kind", std::string("ocr")}});
            if (completion) completion(clip);
        });
}

}  // namespace app
