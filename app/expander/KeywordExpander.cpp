#include "app/expander/KeywordExpander.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/settings/TourEvents.h"
#include "base/Clock.h"
#include "base/Executor.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "base/Shared.h"
#include "base/Text.h"
#include "core/ClipStore.h"
#include "core/Placeholders.h"
#include "platform/KeyMonitor.h"
#include "platform/KeySender.h"
#include "platform/Keys.h"
#include "platform/Workspace.h"

namespace app {

namespace {

base::Installed<KeywordExpander> gShared{"KeywordExpander"};

using platform::Key;
using platform::KeyMonitorEvent;
using platform::KeyStep;
using std::chrono::microseconds;

// Pacing of an expansion. Applications read the keys in order, but some redraw between them;
// these pauses keep a slow application from seeing the Delete presses and the text out of step.
constexpr microseconds kAfterDelete{2000};
constexpr microseconds kAfterLeft{1500};
constexpr microseconds kAfterPiece{3000};
constexpr microseconds kBetweenPhases{8000};
constexpr microseconds kAtEnd{20000};

constexpr const char* kCursorMarker = "{cursor}";

// Text as a sequence of grapheme clusters, each in canonical composition: two texts are
// canonically equivalent exactly when their sequences are equal, and a keyword "ends" the
// buffer only on a cluster boundary (typing "é" does not end a keyword that ends in "e").
using Clusters = std::vector<std::string>;

Clusters clustersOf(std::string_view text) {
    return base::text::graphemes(base::text::nfc(text));
}

bool endsWith(const Clusters& text, const Clusters& suffix) {
    return suffix.size() <= text.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), text.rbegin());
}

bool beginsWith(const Clusters& text, const Clusters& prefix) {
    return prefix.size() <= text.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool isCompletingKey(Key key) {
    return key == Key::returnKey || key == Key::tab || key == Key::space || key == Key::keypadEnter;
}

bool isArrow(Key key) {
    return key == Key::leftArrow || key == Key::rightArrow || key == Key::upArrow ||
           key == Key::downArrow;
}

void appendTyping(platform::KeyScript& script, const std::string& text) {
    // Nothing at all for empty text: an empty key event would still reach the application.
    if (text.empty()) return;
    for (std::string& piece : KeywordExpander::chunked(text, KeywordExpander::kChunkSize)) {
        script.push_back(KeyStep::type(std::move(piece)));
        script.push_back(KeyStep::pause(kAfterPiece));
    }
}

}  // namespace

struct KeywordExpander::State : std::enable_shared_from_this<State> {
    struct Entry {
        std::string keyword;  // as the store holds it
        int64_t id = 0;
        Clusters clusters;
    };
    struct Pending {
        Entry entry;
        // What was typed since the keyword began to wait.
        std::string continuation;
    };

    State(Services s, KeywordExpander& o) : services(std::move(s)), owner(o) {}

    Services services;
    KeywordExpander& owner;

    bool running = false;
    std::optional<base::NotificationCenter::Token> observer;
    std::optional<base::NotificationCenter::Token> pasteObserver;
    Clusters buffer;
    std::vector<Entry> keywords;
    bool injecting = false;
    std::optional<Pending> pending;
    std::function<void(std::function<void()>)> fetchClipboard;
    // The expansion waiting for the clipboard's text (0: none), and the last one that did.
    std::uint64_t clipboardWait = 0;
    std::uint64_t lastClipboardWait = 0;
    // The frontmost window at the last key, to notice when the user moved elsewhere.
    std::optional<std::optional<platform::RunningApp>> lastFrontmost;

    void forget() {
        buffer.clear();
        pending.reset();
        // What was typed as the keyword may no longer be before the caret either.
        clipboardWait = 0;
    }

    void reload() {
        std::vector<Entry> entries;
        for (const core::ClipItem& snippet : services.store.fetchSnippets()) {
            if (!snippet.keyword || snippet.keyword->empty()) continue;
            entries.push_back(Entry{*snippet.keyword, snippet.id, clustersOf(*snippet.keyword)});
        }
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.clusters.size() > b.clusters.size();
        });
        keywords = std::move(entries);
    }

    // The snippet behind a keyword, when it still is a live snippet. A soft-deleted snippet is
    // still found by id, so its deleted flag is what counts.
    std::optional<core::ClipItem> liveSnippet(int64_t id) {
        std::optional<core::ClipItem> clip = services.store.clip(id);
        if (!clip || clip->deleted || !clip->isSnippet()) return std::nullopt;
        return clip;
    }

    // Whether a keyword that is not canonically equal to `except` begins with `prefix`.
    bool longerKeywordBeginsWith(const Clusters& prefix, const Clusters& except) const {
        return std::any_of(keywords.begin(), keywords.end(), [&](const Entry& other) {
            return other.clusters != except && beginsWith(other.clusters, prefix);
        });
    }

    bool frontmostIsIgnored(const std::optional<platform::RunningApp>& app) const {
        if (!app || app->appId.empty() || !services.ignoredAppIds) return false;
        const std::vector<std::string> ignored = services.ignoredAppIds();
        return std::find(ignored.begin(), ignored.end(), app->appId) != ignored.end();
    }

    void handle(const KeyMonitorEvent& event) {
        if (event.type == KeyMonitorEvent::Type::mousePress) {
            // A click may have moved the caret: what was typed is no longer before it.
            forget();
            return;
        }
        if (event.type != KeyMonitorEvent::Type::keyDown) return;
        // A key typed while an expansion waits for the clipboard's text lands after the
        // keyword: the Delete presses would erase it instead. The expansion is dropped.
        clipboardWait = 0;
        if (injecting || keywords.empty()) return;

        std::optional<platform::RunningApp> frontmost = services.workspace.frontmostApp();
        if (lastFrontmost && *lastFrontmost != frontmost) forget();
        lastFrontmost = frontmost;
        if (frontmostIsIgnored(frontmost)) {
            forget();
            return;
        }

        // Alt combinations are shortcuts on this desktop (menus, the window manager's Alt+Tab
        // and Alt+Space, word motions in terminals): the application types nothing for them, and
        // a completing key held with Alt may never reach it. Characters of the third level come
        // with AltGr, which is not Alt.
        if (event.modifiers & (platform::kControl | platform::kAlt | platform::kSuper)) {
            forget();
            return;
        }
        if (event.key && isCompletingKey(*event.key)) {
            complete(*event.key);
            return;
        }
        if (event.key == Key::deleteKey) {
            if (!buffer.empty()) buffer.pop_back();
            pending.reset();
            return;
        }
        if (event.key == Key::escape || (event.key && isArrow(*event.key)) ||
            event.key == Key::forwardDelete || event.functionKey) {
            forget();
            return;
        }

        Clusters typed = base::text::graphemes(event.characters);
        if (typed.size() != 1 || isControl(base::text::toCodePoints(typed.front()).front())) {
            forget();
            return;
        }
        append(typed.front());
        if (pending) pending->continuation += typed.front();
        checkExpansion();
    }

    void append(const std::string& cluster) {
        // A combining mark typed on its own joins the cluster before it, as it does on screen.
        std::string joined = buffer.empty() ? cluster : buffer.back() + cluster;
        if (!buffer.empty()) buffer.pop_back();
        for (std::string& piece : clustersOf(joined)) buffer.push_back(std::move(piece));
        if (buffer.size() > kBufferLimit) {
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(
                                                              buffer.size() - kBufferLimit));
        }
    }

    void complete(Key key) {
        if (pending) {
            Pending waiting = std::move(*pending);
            pending.reset();
            if (std::optional<core::ClipItem> snippet = liveSnippet(waiting.entry.id)) {
                buffer.clear();
                inject(waiting.entry, *snippet, waiting.continuation, key);
                return;
            }
        }
        // The completing key ends the word; a waiting keyword whose snippet is gone is dropped
        // with it, so it can never be expanded later over text typed after this key.
        buffer.clear();
    }

    void checkExpansion() {
        for (const Entry& entry : keywords) {
            if (!endsWith(buffer, entry.clusters)) continue;
            std::optional<core::ClipItem> snippet = liveSnippet(entry.id);
            if (!snippet) break;  // shorter keywords are not tried
            if (longerKeywordBeginsWith(entry.clusters, entry.clusters)) {
                pending = Pending{entry, {}};
                return;
            }
            pending.reset();
            buffer.clear();
            const Entry matched = entry;  // inject() may not outlive a reload of `keywords`
            inject(matched, *snippet, {}, std::nullopt);
            return;
        }
        if (!pending) return;

        const Clusters typedSoFar = clustersOf(pending->entry.keyword + pending->continuation);
        if (endsWith(buffer, typedSoFar) &&
            longerKeywordBeginsWith(typedSoFar, pending->entry.clusters)) {
            return;  // it can still become the longer keyword
        }
        Pending waiting = std::move(*pending);
        pending.reset();
        if (std::optional<core::ClipItem> snippet = liveSnippet(waiting.entry.id)) {
            buffer.clear();
            inject(waiting.entry, *snippet, waiting.continuation, std::nullopt);
        }
    }

    void inject(const Entry& entry, const core::ClipItem& snippet, const std::string& trailingText,
                std::optional<Key> trailingKey) {
        if (!services.sender.isTrusted()) return;
        if (fetchClipboard && snippet.text.find("{clipboard") != std::string::npos) {
            const std::uint64_t wait = ++lastClipboardWait;
            clipboardWait = wait;
            std::weak_ptr<State> weak = weak_from_this();
            fetchClipboard([weak, wait, entry, snippet, trailingText, trailingKey] {
                std::shared_ptr<State> self = weak.lock();
                if (!self || self->clipboardWait != wait) return;
                self->clipboardWait = 0;
                self->send(entry, snippet, trailingText, trailingKey);
            });
            return;
        }
        send(entry, snippet, trailingText, trailingKey);
    }

    void send(const Entry& entry, const core::ClipItem& snippet, const std::string& trailingText,
              std::optional<Key> trailingKey) {
        const std::string expanded = core::Placeholders::expand(snippet.text, services.clock);
        const std::size_t marker = expanded.find(kCursorMarker);
        const std::string head = expanded.substr(0, marker);
        const std::string tail =
            marker == std::string::npos
                ? std::string()
                : expanded.substr(marker + std::char_traits<char>::length(kCursorMarker));

        // The application holds the keyword, what was typed after it and the completing key;
        // counted together, so a combining mark typed after the keyword is not counted twice.
        const std::size_t deletes =
            clustersOf(entry.keyword + trailingText).size() + (trailingKey ? 1 : 0);

        platform::KeyScript script;
        for (std::size_t i = 0; i < deletes; ++i) {
            script.push_back(KeyStep::press(Key::deleteKey));
            script.push_back(KeyStep::pause(kAfterDelete));
        }
        script.push_back(KeyStep::pause(kBetweenPhases));
        appendTyping(script, head + tail);
        if (!tail.empty()) {
            script.push_back(KeyStep::pause(kBetweenPhases));
            const std::size_t lefts = base::text::graphemeCount(tail);
            for (std::size_t i = 0; i < lefts; ++i) {
                script.push_back(KeyStep::press(Key::leftArrow));
                script.push_back(KeyStep::pause(kAfterLeft));
            }
        }
        if (!trailingText.empty()) {
            script.push_back(KeyStep::pause(kBetweenPhases));
            appendTyping(script, trailingText);
        }
        if (trailingKey) {
            script.push_back(KeyStep::pause(kBetweenPhases));
            script.push_back(KeyStep::press(*trailingKey));
        }
        script.push_back(KeyStep::pause(kAtEnd));

        injecting = true;
        std::weak_ptr<State> weak = weak_from_this();
        base::Executor* mainQueue = &services.mainQueue;
        services.sender.send(std::move(script), [weak, mainQueue, keyword = entry.keyword] {
            mainQueue->execute([weak, keyword] {
                if (std::shared_ptr<State> self = weak.lock()) self->finish(keyword);
            });
        });
    }

    void finish(const std::string& keyword) {
        injecting = false;
        services.center.post(TourEvents::didExpandSnippet, &owner,
                             base::UserInfo{{"keyword", keyword}});
    }

    void start() {
        stop();
        reload();
        std::weak_ptr<State> weak = weak_from_this();
        observer =
            services.center.addObserver(core::ClipStore::didChangeNotification, &services.store,
                                        &services.mainQueue, [weak](const base::Notification&) {
                                            if (std::shared_ptr<State> self = weak.lock())
                                                self->reload();
                                        });
        // A paste of ours lands at the caret without passing the key monitor (its keys are
        // synthetic, and a panel of ours had the keyboard while the user chose the clip).
        pasteObserver = services.center.addObserver(
            TourEvents::didPaste, nullptr, &services.mainQueue, [weak](const base::Notification&) {
                if (std::shared_ptr<State> self = weak.lock()) self->forget();
            });
        services.monitor.setHandler([weak](const KeyMonitorEvent& event) {
            if (std::shared_ptr<State> self = weak.lock()) self->handle(event);
        });
        if (!services.monitor.start()) {
            base::log("keyword expansion: no global key stream on this display");
        }
        running = true;
    }

    void stop() {
        if (running) {
            services.monitor.stop();
            services.monitor.setHandler({});
        }
        if (observer) services.center.removeObserver(*observer);
        if (pasteObserver) services.center.removeObserver(*pasteObserver);
        observer.reset();
        pasteObserver.reset();
        running = false;
        lastFrontmost.reset();
        // A keyword left waiting across a restart would be expanded over whatever is typed
        // next, wherever that is.
        forget();
    }
};

KeywordExpander::KeywordExpander(Services services)
    : state_(std::make_shared<State>(std::move(services), *this)) {}

KeywordExpander::~KeywordExpander() {
    state_->stop();
}

void KeywordExpander::start() {
    state_->start();
}
void KeywordExpander::stop() {
    state_->stop();
}
void KeywordExpander::reloadKeywords() {
    state_->reload();
}
bool KeywordExpander::isRunning() const {
    return state_->running;
}
bool KeywordExpander::isInjecting() const {
    return state_->injecting;
}
bool KeywordExpander::isWaitingForClipboard() const {
    return state_->clipboardWait != 0;
}
void KeywordExpander::setClipboardFetcher(std::function<void(std::function<void()>)> fetch) {
    state_->fetchClipboard = std::move(fetch);
}

std::vector<std::string> KeywordExpander::keywords() const {
    std::vector<std::string> result;
    for (const State::Entry& entry : state_->keywords) result.push_back(entry.keyword);
    return result;
}

std::string KeywordExpander::buffer() const {
    std::string text;
    for (const std::string& cluster : state_->buffer) text += cluster;
    return text;
}

std::optional<std::string> KeywordExpander::pendingKeyword() const {
    if (!state_->pending) return std::nullopt;
    return state_->pending->entry.keyword;
}

std::vector<std::string> KeywordExpander::chunked(const std::string& text, std::size_t size) {
    std::vector<std::string> clusters = base::text::graphemes(text);
    if (size == 0 || clusters.size() <= size) return {text};
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < clusters.size(); i += size) {
        std::string piece;
        for (std::size_t j = i; j < std::min(i + size, clusters.size()); ++j) piece += clusters[j];
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

KeywordExpander& KeywordExpander::shared() {
    return gShared.get();
}
void KeywordExpander::install(KeywordExpander* expander) {
    gShared.install(expander);
}

}  // namespace app
