#include "platform/fake/FakeOcr.h"

#include "base/Files.h"

namespace platform::fake {

RecognizedText FakeTextRecognizer::recognize(const std::string& imagePath) {
    std::lock_guard lock(mutex_);
    ++calls_;
    auto found = results_.find(imagePath);
    return found == results_.end() ? RecognizedText{} : found->second;
}

void FakeTextRecognizer::setResult(const std::string& imagePath, RecognizedText result) {
    std::lock_guard lock(mutex_);
    results_[imagePath] = std::move(result);
}

int FakeTextRecognizer::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool FakeScreenSnipper::begin(const std::string& destination, Finished finished) {
    if (!available_ || finished_) return false;
    destination_ = destination;
    finished_ = std::move(finished);
    return true;
}

void FakeScreenSnipper::complete(const std::string& bytes) {
    // As the real snipper: a new file only the user can read, never one already there.
    const bool saved = base::writePrivateFile(destination_, bytes).ok();
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished) finished(saved);
}

void FakeScreenSnipper::cancel() {
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished) finished(false);
}

}  // namespace platform::fake
