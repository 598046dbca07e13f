#pragma once
// The Pasteboard over QClipboard's CLIPBOARD selection (PRIMARY is never read or written).
//
// Change count: a counter bumped by QClipboard::changed for the clipboard, which Qt emits once
// for each write by another client (and when the owner quits), and once, synchronously, inside
// our own setMimeData; a write that Qt does not announce is counted by the write itself, so each
// write moves the count exactly once. A notice that arrives while the server still names our
// window as the owner is about an earlier owner and moves nothing.
//
// Writes claim the clipboard with the time of the last event Qt saw. When another program
// copied after that and Qt has not heard of it yet, the server refuses the claim: the write
// returns false and leaves the count as it was; the other program's copy, which stays, moves
// it when its notice arrives. A write of the primary selection fails the same way when text was
// selected elsewhere a moment before.
//
// Types, from the formats Qt reports: text/uri-list and x-special/gnome-copied-files holding
// local files -> fileURL; text (UTF8_STRING, text/plain, ...) -> string; image/gif -> gif;
// image/png -> png; image/tiff and any other image/* format Qt can read -> tiff;
// x-kde-passwordManagerHint -> concealed; the three marker names as they are. Protocol targets
// (TARGETS, MULTIPLE, TIMESTAMP, SAVE_TARGETS, Qt's application/x-qt-image) are left out; any
// other format is listed under its MIME name.
//
// Bounded reads: Qt waits for another client's answer up to its own clipboard timeout (about
// 5 s), and a read through it cannot be cut short. So another client's content is never read
// through Qt: it is asked for (TARGETS, then the wanted target, INCR for large content) on X
// connections of our own.
// - The synchronous readers wait at most `unresponsiveAfter` per call. An owner that does not
//   answer in that time marks the content as not answering: every further read of it comes back
//   empty at once until the change count moves. A hung owner thus costs one short wait per
//   change, not one per read.
// - readContent() reads on a thread of its own (one read after another, on one connection),
//   within the request's bound, and hands the content to the GUI thread (through Qt's event
//   queue), in the order asked; the caller never waits. A read ends early when its owner quits
//   (it will never answer) or, one second after, when another client takes the clipboard (what
//   it still sends in that second is kept). The content it delivered in full is kept, and the
//   synchronous readers answer from it while the change count stays (so a slow owner's text,
//   once it came, is at hand).
// Our own content is read through Qt (it answers from memory).
//
// Needs a QGuiApplication; without one every read is empty and every write fails. Identity
// type; GUI thread only. Reads still under way when it is destroyed end then and deliver
// nothing.

#include <memory>

#include "platform/Pasteboard.h"

namespace platform::x11 {

class X11Pasteboard final : public Pasteboard {
public:
    explicit X11Pasteboard(double unresponsiveAfter = 1.0);
    ~X11Pasteboard() override;
    X11Pasteboard(const X11Pasteboard&) = delete;
    X11Pasteboard& operator=(const X11Pasteboard&) = delete;

    std::int64_t changeCount() const override;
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

    // Whether the current content's owner was found not answering (see above).
    bool ownerUnresponsive() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
