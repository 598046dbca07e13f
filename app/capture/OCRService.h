#pragma once
// OCRService: the screen snip and text recognition. captureAndRecognize() lets the user snip a
// part of the screen, recognises its text and barcodes, stores an "ocr" clip with the snip as
// its image, puts the text on the clipboard and shows a toast. recognizeText() recognises an
// image file for the clipboard and screenshot watchers, which store their image clips first and
// write the text back when it arrives.
//
// Recognition always runs on a worker thread (user-initiated work ahead of utility work) and
// never on the main thread; every completion runs on the main thread through the scheduler,
// exactly once. Identity type with one instance, built and installed by the composition root
// (AppServices); main thread only. The recognizer and the scheduler must outlive the work the
// service starts; the service itself may go first: a snip or recognition that finishes after it
// is gone is dropped on the main thread (its completion does not run).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ClipItem.h"

namespace core {
class ClipStore;
}
namespace platform {
class Pasteboard;
class Scheduler;
class ScreenSnipper;
class TextRecognizer;
}  // namespace platform

namespace app {

class OCRService {
public:
    enum class Priority { userInitiated, utility };
    // Runs work on a worker thread; by default the process's thread pool.
    using Background = std::function<void(std::function<void()> work, Priority priority)>;

    OCRService(platform::TextRecognizer& recognizer, platform::ScreenSnipper& snipper,
               platform::Pasteboard& pasteboard, platform::Scheduler& scheduler,
               core::ClipStore& store, Background background = {});
    OCRService(const OCRService&) = delete;
    OCRService& operator=(const OCRService&) = delete;
    ~OCRService();

    // The installed instance; asking before installation ends the process with a message.
    static OCRService& shared();
    static OCRService* sharedIfInstalled();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(OCRService* service);

    // The stored clip, or none when the user cancelled, the snip could not start, no text was
    // found or the store returned none.
    void captureAndRecognize(std::function<void(std::optional<core::ClipItem>)> completion);
    // The barcode payloads, then the text lines, joined with line feeds; empty when there are
    // none or the file is not an image.
    void recognizeText(const std::string& imagePath, Priority priority,
                       std::function<void(std::string)> completion);

private:
    void recognize(const std::string& imagePath,
                   std::function<void(std::optional<core::ClipItem>)> completion);

    platform::TextRecognizer& recognizer_;
    platform::ScreenSnipper& snipper_;
    platform::Pasteboard& pasteboard_;
    platform::Scheduler& scheduler_;
    core::ClipStore& store_;
    Background background_;
    // Expires with the service; locked only on the main thread.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace app
