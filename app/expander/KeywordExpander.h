#pragma once
// KeywordExpander: snippet keywords typed in any other application expand in place. A global key
// monitor feeds the last typed characters (at most 40 grapheme clusters) into a buffer; when the
// buffer ends with a snippet's keyword, the expander erases the keyword in the frontmost
// application with Delete presses, types the snippet's expanded text, moves the insertion point
// back to the first "{cursor}" and announces the expansion with TourEvents::didExpandSnippet.
//
// Matching: keywords come from the store (reloaded on every store change, longest first) and
// are compared cluster by cluster under canonical equivalence, so a keyword stored decomposed
// matches the same text typed precomposed. A keyword that begins a longer keyword waits while
// the characters typed after it can still become the longer one; a completing key (Return, Tab,
// Space, keypad Enter) or a character that cannot continue it expands it, and what was typed
// after it is erased with it and typed again after the expansion.
//
// The buffer and any waiting keyword are dropped whenever the text around the caret may no
// longer be what was typed: a mouse press, another frontmost window, a key that types nothing or
// a control character (Home, End, Page Up, forward Delete, function keys), a Ctrl, Alt or
// Super combination, Escape, an arrow, a paste of ours (TourEvents::didPaste) and any typing in
// an ignored application. So the Delete presses of an expansion only ever erase what the user
// typed as the keyword.
//
// Synthetic input goes out as one script per expansion through the key sender, whose own worker
// thread sleeps the pauses; the main thread never waits. While a script is out, every event of
// the monitor is ignored (keys the user types then reach the application, not the buffer).
//
// An identity: `shared()` is the program's instance, built over the desktop's real services and
// installed by the composition root (AppServices); tests build their own over fakes. Main thread
// only: start(), stop(), reloadKeywords(), the monitor's handler, the store observer and the end of
// an expansion all run there. The collaborators in Services must outlive the expander; an expansion
// still being typed when the expander is destroyed finishes in the application but reports nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace base {
class Clock;
class Executor;
class NotificationCenter;
}  // namespace base
namespace core {
class ClipStore;
}
namespace platform {
class KeyMonitor;
class KeySender;
class Workspace;
}  // namespace platform

namespace app {

class KeywordExpander {
public:
    struct Services {
        core::ClipStore& store;
        platform::KeyMonitor& monitor;
        platform::KeySender& sender;
        platform::Workspace& workspace;
        // The main queue: store changes and the end of each expansion are delivered through it.
        base::Executor& mainQueue;
        // Where ClipStore posts its change notification and where the expansion is announced.
        base::NotificationCenter& center;
        // The app ids of the ignored applications, read at every key.
        std::function<std::vector<std::string>()> ignoredAppIds;
        // The clock the placeholders ({date}, {time}) read.
        const base::Clock& clock;
    };

    // The longest run of typed characters kept, in grapheme clusters.
    static constexpr std::size_t kBufferLimit = 40;
    // Expanded text is typed in pieces of this many grapheme clusters.
    static constexpr std::size_t kChunkSize = 20;

    // The installed instance; asking before installation ends the process with a message.
    static KeywordExpander& shared();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(KeywordExpander* expander);

    explicit KeywordExpander(Services services);
    ~KeywordExpander();
    KeywordExpander(const KeywordExpander&) = delete;
    KeywordExpander& operator=(const KeywordExpander&) = delete;

    // Stops first, then loads the keywords, observes the store and starts the key monitor.
    void start();
    // Removes the monitor's handler and the store observer and forgets what was typed. An
    // expansion already handed to the key sender still completes.
    void stop();
    // Replaces the keyword list with the store's snippet keywords, longest first (keywords of
    // equal length in the store's order).
    void reloadKeywords();

    // "{clipboard}" in a snippet: `fetch` gets the clipboard's text at hand without the main
    // thread waiting for its owner, and calls back on the main thread (ClipboardText::prepare),
    // after which the expansion is typed. A key or a click meanwhile drops the expansion: the
    // keyword is no longer what stands before the caret. Without a fetcher, "{clipboard}" is
    // read as the snippet is expanded.
    void setClipboardFetcher(std::function<void(std::function<void()>)> fetch);

    bool isRunning() const;
    // For tests and diagnostics; never log them (they hold typed text).
    std::vector<std::string> keywords() const;
    std::string buffer() const;
    std::optional<std::string> pendingKeyword() const;
    bool isInjecting() const;
    bool isWaitingForClipboard() const;

    // The pieces in which `text` is typed: the text itself when it has at most `size` grapheme
    // clusters (so "" gives one empty piece), otherwise consecutive pieces of `size` clusters.
    static std::vector<std::string> chunked(const std::string& text, std::size_t size);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace app
