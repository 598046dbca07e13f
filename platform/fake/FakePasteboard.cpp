#include "platform/fake/FakePasteboard.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/Scheduler.h"

namespace platform::fake {

FakePasteboard::FakePasteboard(std::int64_t initialChangeCount)
    : changeCount_(initialChangeCount) {}

bool FakePasteboard::answering() {
    ++reads_;
    return own_ || !unresponsive_;
}

std::vector<std::string> FakePasteboard::types() {
    if (!answering()) return {};
    std::vector<std::string> out;
    if (!content_.filePaths.empty()) out.emplace_back(PasteboardTypes::fileURL);
    if (content_.text) out.emplace_back(PasteboardTypes::string);
    for (const auto& [type, bytes] : content_.data) {
        bool seen = false;
        for (const auto& t : out) seen = seen || t == type;
        if (!seen) out.push_back(type);
    }
    return out;
}

std::vector<std::string> FakePasteboard::readFilePaths() {
    if (!answering()) return {};
    return content_.filePaths;
}

std::optional<std::string> FakePasteboard::readString() {
    if (!answering()) return std::nullopt;
    if (!content_.filePaths.empty()) return filePathsText(content_.filePaths);
    return content_.text;
}

std::optional<PasteboardBytes> FakePasteboard::readData(std::string_view type) {
    if (!answering()) return std::nullopt;
    for (const auto& [t, bytes] : content_.data)
        if (t == type) return bytes;
    return std::nullopt;
}

bool FakePasteboard::replaceOwn(Content content) {
    if (offline_) return false;
    content_ = std::move(content);
    own_ = true;
    ++changeCount_;
    ++ownWrites_;
    return true;
}

bool FakePasteboard::clear() {
    return replaceOwn({});
}

bool FakePasteboard::writeString(const std::string& text) {
    Content c;
    c.text = text;
    return replaceOwn(std::move(c));
}

bool FakePasteboard::writePrimaryString(const std::string& text) {
    if (offline_) return false;
    primary_ = text;
    return true;
}

bool FakePasteboard::writeFilePaths(const std::vector<std::string>& paths) {
    if (paths.empty()) return false;
    Content c;
    c.filePaths = paths;
    c.text = filePathsText(paths);
    return replaceOwn(std::move(c));
}

bool FakePasteboard::writeImageFile(const std::string& path) {
    if (offline_ || rejectImages_) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    PasteboardBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto startsWith = [&](std::string_view magic) {
        return data.size() >= magic.size() &&
               std::equal(magic.begin(), magic.end(), data.begin(),
                          [](char m, std::uint8_t b) { return std::uint8_t(m) == b; });
    };
    bool png = startsWith("\x89PNG\r\n\x1a\n");
    bool otherImage = startsWith("GIF8") || startsWith("\xff\xd8\xff") || startsWith("BM") ||
                      startsWith(std::string_view("II*\0", 4)) ||
                      startsWith(std::string_view("MM\0*", 4));
    if (!png && !otherImage) return false;
    Content c;
    c.filePaths = {path};
    c.data.emplace_back(std::string(png ? PasteboardTypes::png : PasteboardTypes::tiff),
                        std::move(data));
    return replaceOwn(std::move(c));
}

bool FakePasteboard::writeGIF(const PasteboardBytes& data, const std::string& filePath) {
    Content c;
    if (!filePath.empty()) c.filePaths = {filePath};
    c.data.emplace_back(std::string(PasteboardTypes::gif), data);
    return replaceOwn(std::move(c));
}

void FakePasteboard::readContent(const PasteboardRequest& request, Scheduler& mainScheduler,
                                 std::function<void(PasteboardContent)> done) {
    requests_.push_back(request);
    // An earlier read still held: this one waits behind it, so answers keep their order.
    if (!holdReads_ && held_.empty()) {
        Pasteboard::readContent(request, mainScheduler, std::move(done));
        return;
    }
    held_.push_back({readContentNow(*this, request), &mainScheduler, std::move(done)});
}

bool FakePasteboard::answerRead(bool ownerGone) {
    if (held_.empty()) return false;
    HeldRead read = std::move(held_.front());
    held_.pop_front();
    if (ownerGone) {
        read.content.filePaths.clear();
        read.content.text.reset();
        read.content.imageType.clear();
        read.content.image.reset();
    }
    auto content = std::make_shared<PasteboardContent>(std::move(read.content));
    read.scheduler->post([content, done = std::move(read.done)] { done(std::move(*content)); });
    return true;
}

void FakePasteboard::simulateForeignWrite(Content content) {
    content_ = std::move(content);
    own_ = false;
    ++changeCount_;
}

void FakePasteboard::simulateOwnerQuit() {
    content_ = {};
    own_ = false;
    ++changeCount_;
}

}  // namespace platform::fake
