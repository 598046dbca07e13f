#pragma once
// Fakes for recognition and the screen snip. FakeTextRecognizer answers from a table of image
// paths (anything else: nothing) and counts calls from any thread. FakeScreenSnipper records
// the requested destination; the test then completes the snip with a file or cancels it.

#include <map>
#include <mutex>
#include <string>

#include "platform/ScreenSnipper.h"
#include "platform/TextRecognizer.h"

namespace platform::fake {

class FakeTextRecognizer final : public TextRecognizer {
public:
    RecognizedText recognize(const std::string& imagePath) override;
    void setResult(const std::string& imagePath, RecognizedText result);
    int calls() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, RecognizedText> results_;
    int calls_ = 0;
};

class FakeScreenSnipper final : public ScreenSnipper {
public:
    bool begin(const std::string& destination, Finished finished) override;

    void setAvailable(bool available) { available_ = available; }
    bool isActive() const { return static_cast<bool>(finished_); }
    const std::string& destination() const { return destination_; }
    // Writes `bytes` to the destination as the real snipper writes (a new private file) and
    // reports whether it was saved.
    void complete(const std::string& bytes);
    // The user pressed Escape: nothing is written.
    void cancel();

private:
    bool available_ = true;
    std::string destination_;
    Finished finished_;
};

}  // namespace platform::fake
