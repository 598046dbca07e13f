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
// 5 s). So before the first read of each foreign change, the owner is asked for its TARGETS
// on an X connection of our own, with a wait of `unresponsiveAfter`. An owner that does not
// answer in that time, or a Qt read that comes back empty after waiting as long, marks the
// content as not answering: every further read of it comes back empty at once until the
// change count moves. A hung owner thus costs one short wait per change, not one per read.
//
// Needs a QGuiApplication; without one every read is empty and every write fails. Identity
// type; GUI thread only.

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

    // Whether the current content's owner was found not answering (see above).
    bool ownerUnresponsive() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
