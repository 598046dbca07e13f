#pragma once
// An in-memory pasteboard for tests. It keeps the content as the program's types and counts
// changes as the real one does: one per own write (inside the write), one per simulated foreign
// write, one when the simulated owner quits.
//
// Test controls: simulateForeignWrite() stands for another application's copy; setUnresponsive()
// for an owner that never answers (every read of foreign content comes back empty); setOffline()
// for a program without a desktop connection (every write fails and changes nothing).
// writeImageFile() accepts a file that begins like a PNG, GIF, JPEG, BMP or TIFF image (unless
// rejectImages() is set) and offers its bytes as they are, under png for a PNG file and under
// tiff for the others, with the file's path. Content with files reads as their paths' text, as
// the real one does.
//
// readContent() reads the content at the time of the call, as the interface's default does.
// holdReads() stands for owners that take their time: reads are then kept until the test
// answers them with answerRead() (oldest first), each with what it read at its call.
//
// Identity type; main thread only, like the interface.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Pasteboard.h"

namespace platform::fake {

class FakePasteboard final : public Pasteboard {
public:
    // What is on offer. types() lists fileURL when filePaths is set, string when text is set,
    // then every entry of `data` in order (GIF, PNG, TIFF, markers, other MIME types).
    struct Content {
        std::vector<std::string> filePaths;
        std::optional<std::string> text;
        std::vector<std::pair<std::string, PasteboardBytes>> data;
        bool operator==(const Content&) const = default;
    };

    explicit FakePasteboard(std::int64_t initialChangeCount = 1);

    std::int64_t changeCount() const override { return changeCount_; }
    std::vector<std::string> types() override;
    std::vector<std::string> readFilePaths() override;
    std::optional<std::string> readString() override;
    std::optional<PasteboardBytes> readData(std::string_view type) override;

    bool clear() override;
    bool writeString(const std::string& text) override;
    bool writeFilePaths(const std::vector<std::string>& paths) override;
    bool writeImageFile(const std::string& path) override;
    bool writeGIF(const PasteboardBytes& data, const std::string& filePath) override;
    bool writePrimaryString(const std::string& text) override;
    void readContent(const PasteboardRequest& request, Scheduler& mainScheduler,
                     std::function<void(PasteboardContent)> done) override;

    // --- test controls ---
    void simulateForeignWrite(Content content);
    // The owner quits: the content goes away (one change).
    void simulateOwnerQuit();
    void setUnresponsive(bool unresponsive) { unresponsive_ = unresponsive; }
    void setOffline(bool offline) { offline_ = offline; }
    void rejectImages(bool reject) { rejectImages_ = reject; }
    void holdReads(bool hold) { holdReads_ = hold; }
    // Reads held and not answered yet.
    std::size_t heldReadCount() const { return held_.size(); }
    // Answers the oldest held read (posted through its scheduler); `owner gone` answers it with
    // its change count and types only, as a read whose owner stopped answering. False when none
    // is held.
    bool answerRead(bool ownerGone = false);
    // The requests readContent() was given, in order.
    const std::vector<PasteboardRequest>& contentRequests() const { return requests_; }

    const Content& content() const { return content_; }
    // The primary selection's text as last written (none before the first write).
    const std::optional<std::string>& primary() const { return primary_; }
    // Whether the current content was written by this program.
    bool ownsContent() const { return own_; }
    // How many own writes (including clear()) succeeded.
    int ownWriteCount() const { return ownWrites_; }
    // How many reads (of any kind but changeCount) were made.
    int readCount() const { return reads_; }

    static PasteboardBytes bytes(std::string_view text) {
        return PasteboardBytes(text.begin(), text.end());
    }

private:
    bool answering();
    bool replaceOwn(Content content);

    std::int64_t changeCount_;
    Content content_;
    std::optional<std::string> primary_;
    bool own_ = false;
    bool unresponsive_ = false;
    bool offline_ = false;
    bool rejectImages_ = false;
    bool holdReads_ = false;
    struct HeldRead {
        PasteboardContent content;
        Scheduler* scheduler;
        std::function<void(PasteboardContent)> done;
    };
    std::deque<HeldRead> held_;
    std::vector<PasteboardRequest> requests_;
    int ownWrites_ = 0;
    int reads_ = 0;
};

}  // namespace platform::fake
