#pragma once
// PasteService: the one way a stored clip goes back into another application. It writes the
// clip to the clipboard in the form its kind calls for, remembers the change count of that write
// as the program's own (the clipboard watcher skips it), and, when asked, presses Ctrl+V in the
// application the user works in, 0.15 s later: Ctrl+Shift+V in a terminal, and Shift+Insert
// in the terminals that paste only the primary selection (xterm, urxvt), for which the service
// then also owns the primary selection with the clip's text.
//
// Pastes are kept in order: while one paste's key press is still to come, a later paste or copy
// waits and writes the clipboard only once the earlier press has been delivered and the target
// had time to read, so every paste pastes its own clip. A write that does not happen (no file
// left, an image that does not decode) leaves the user's clipboard as it was.
//
// Identity type with one instance, built and installed by the composition root (AppServices).
// Main thread only. The key sender's completion of a paste key only posts back to the main
// thread through the scheduler, where the service's liveness is decided: so the scheduler must
// outlive the key sender's work, and destroying the service while a paste key is out is safe.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ClipItem.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"

namespace platform {
class KeySender;
class Pasteboard;
}  // namespace platform

namespace app {

class PasteService {
public:
    // Delay between the write and the synthetic paste key.
    static constexpr double kPasteDelay = 0.15;
    // Time a target is given to read the clipboard after its paste key before the next queued
    // write replaces the content.
    static constexpr double kSettleDelay = 0.15;

    PasteService(platform::Pasteboard& pasteboard, platform::KeySender& keys,
                 platform::Workspace& workspace, platform::Scheduler& scheduler);
    ~PasteService();
    PasteService(const PasteService&) = delete;
    PasteService& operator=(const PasteService&) = delete;

    // The installed instance; asking before installation ends the process with a message.
    static PasteService& shared();
    static PasteService* sharedIfInstalled();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(PasteService* service);

    // How a terminal takes a paste.
    enum class TerminalPaste : std::uint8_t {
        clipboardKeys,     // Ctrl+Shift+V pastes the clipboard
        primarySelection,  // only Shift+Insert pastes, and it pastes the primary selection
    };

    // The terminals by application id, with their paste keys: a clip pastes as its path there,
    // the paste key is the terminal's own, and the clipboard watcher captures only after a copy
    // key.
    static const std::map<std::string, TerminalPaste>& terminals();
    static const std::set<std::string>& terminalBundleIds();
    static bool isTerminal(const std::optional<platform::RunningApp>& app);
    static std::optional<TerminalPaste> terminalPaste(
        const std::optional<platform::RunningApp>& app);

    // The change count read right after the latest own write; -1 before the first.
    std::int64_t selfWriteChangeCount() const { return selfWriteChangeCount_; }
    // For other writers of the clipboard (the palette's multi-card paste, the screen snip).
    void setSelfWriteChangeCount(std::int64_t count) { selfWriteChangeCount_ = count; }

    // Writes `item` by kind and, with thenPaste, runs the paste-key step. Returns false when
    // nothing was written (no file of a file clip exists, the image does not decode, the
    // clipboard cannot be written); the clipboard is then left as it was. A paste queued behind
    // one still under way returns true and writes when its turn comes. So does a snippet with
    // "{clipboard}" while the clipboard fetcher gets the text (later pastes wait behind it).
    bool paste(const core::ClipItem& item, bool thenPaste);

    // "{clipboard}" in a pasted snippet: `fetch` gets the clipboard's text at hand without the
    // main thread waiting for its owner and calls back on the main thread
    // (ClipboardText::prepare); the snippet is expanded and written then. Without one it is
    // expanded when the paste is asked for.
    void setClipboardFetcher(std::function<void(std::function<void()>)> fetch) {
        fetchClipboard_ = std::move(fetch);
    }

    // Several clips as one plain text, written as the program's own write and, with thenPaste,
    // followed by the same paste-key step; queued behind a paste still waiting for its key, as
    // paste() is, so it never replaces the clipboard under that key. An empty text, or a write
    // that fails, writes nothing, sends no key and returns false: the user's clipboard stays.
    bool pasteText(std::string text, bool thenPaste);
    // Several clips as one plain text, one a line (snippets expanded, empty ones left out), as
    // pasteText(); snippets with "{clipboard}" have their text fetched first, as paste() does.
    bool pasteJoined(const std::vector<core::ClipItem>& items, bool thenPaste);

    // The paste-key step: with synthetic input allowed, presses the paste key 0.15 s from now
    // (bringing back the application the user came from if one of our windows has the
    // keyboard); otherwise asks for the permission and shows how to paste by hand. Posts the
    // paste tour event at once either way.
    void sendCmdVIfAllowed();

    // Whether a paste key press is scheduled or being delivered.
    bool isPasting() const { return inFlight_; }

private:
    // What a paste writes, decided when the paste is asked for.
    struct Write {
        std::function<bool()> write;
        bool thenPaste = false;
        // Its text needs the clipboard's: fetched first.
        bool needsClipboard = false;
    };

    bool run(Write write);
    void sendCmdV();
    void finishInFlight();

    platform::Pasteboard& pasteboard_;
    platform::KeySender& keys_;
    platform::Workspace& workspace_;
    platform::Scheduler& scheduler_;

    std::int64_t selfWriteChangeCount_ = -1;
    bool inFlight_ = false;
    std::deque<Write> queue_;
    std::function<void(std::function<void()>)> fetchClipboard_;
    platform::ScheduledTask pending_;
    // Expires with the service. Only ever locked on the main thread, so that a key sender's
    // completion arriving after the service is gone does nothing, without a flag shared
    // between threads.
    std::shared_ptr<char> alive_;
};

}  // namespace app
