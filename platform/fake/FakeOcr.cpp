#include "platform/fake/FakeOcr.h"

#include <fstream>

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
    std::ofstream(destination_, std::ios::binary) << bytes;
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished) finished(true);
}

void FakeScreenSnipper::cancel() {
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    if (finished) finished(false);
}

}  // namespace platform::fake
