#include "app/paste/PasteService.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/feedback/HUD.h"
#include "app/settings/TourEvents.h"
#include "base/NotificationCenter.h"
#include "base/Shared.h"
#include "core/Placeholders.h"
#include "platform/KeySender.h"
#include "platform/Pasteboard.h"

namespace app {
namespace {

base::Installed<PasteService> gShared{"PasteService"};

bool mentionsClipboard(const core::ClipItem& item) {
    return item.isSnippet() && item.text.find("{clipboard") != std::string::npos;
}

// Clips as one text, one a line: snippets expanded, empty ones left out.
std::string joinedText(const std::vector<core::ClipItem>& items) {
    std::string joined;
    for (const core::ClipItem& item : items) {
        const std::string text =
            item.isSnippet() ? core::Placeholders::expand(item.text) : item.text;
        if (text.empty()) continue;
        if (!joined.empty()) joined += '\n';
        joined += text;
    }
    return joined;
}

std::vector<std::string> existingPaths(const std::string& text) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(piece), error)) paths.push_back(piece);
    }
    return paths;
}

bool endsWithGifExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".gif";
}

std::optional<platform::PasteboardBytes> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    platform::PasteboardBytes bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

PasteService::PasteService(platform::Pasteboard& pasteboard, platform::KeySender& keys,
                           platform::Workspace& workspace, platform::Scheduler& scheduler)
    : pasteboard_(pasteboard),
      keys_(keys),
      workspace_(workspace),
      scheduler_(scheduler),
      alive_(std::make_shared<char>(0)) {}

PasteService::~PasteService() {
    if (sharedIfInstalled() == this) install(nullptr);
}

PasteService& PasteService::shared() {
    return gShared.get();
}
PasteService* PasteService::sharedIfInstalled() {
    return gShared.isInstalled() ? &gShared.get() : nullptr;
}
void PasteService::install(PasteService* service) {
    gShared.install(service);
}

const std::map<std::string, PasteService::TerminalPaste>& PasteService::terminals() {
    static const std::map<std::string, TerminalPaste> table = [] {
        std::map<std::string, TerminalPaste> ids;
        for (const char* id :
             {// The terminals the program has always known.
              "com.apple.Terminal", "com.googlecode.iterm2", "dev.warp.Warp", "io.alacritty",
              "net.kovidgoyal.kitty", "com.github.wez.wezterm", "com.mitchellh.ghostty",
              // The same terminals on Linux, by desktop-file id and by window class.
              "Alacritty", "alacritty", "kitty", "org.wezfurlong.wezterm", "wezterm", "ghostty",
              "dev.warp.Warp-Stable", "warp-terminal",
              // Linux terminals by the ids their Debian packages' desktop files give (the
              // workspace finds them through StartupWMClass or the file's name) and by their
              // window classes, which stand in when no desktop file is installed.
              "org.gnome.Terminal", "gnome-terminal", "Gnome-terminal", "org.gnome.Console", "kgx",
              "org.gnome.Ptyxis", "org.kde.konsole", "konsole", "xfce4-terminal", "Xfce4-terminal",
              "mate-terminal", "Mate-terminal", "lxterminal", "Lxterminal", "qterminal",
              "QTerminal", "qterminal-drop", "foot", "footclient", "org.codeberg.dnkl.foot",
              "com.gexperts.Tilix", "Tilix", "terminator", "Terminator", "io.elementary.terminal",
              "Guake", "guake", "org.kde.yakuake", "yakuake", "sakura", "Sakura", "tilda", "Tilda",
              "terminology", "st", "St", "st-256color", "stterm", "Termite", "cool-retro-term",
              "deepin-terminal", "mlterm", "xiterm+thai", "tabby", "Tabby", "Hyper", "Eterm"})
            ids.emplace(id, TerminalPaste::clipboardKeys);
        // xterm and urxvt bind no key to the clipboard, and their tty reads Ctrl+V as "literal
        // next", which swallows the user's next key: Shift+Insert pastes the primary selection.
        for (const char* id : {"debian-xterm", "debian-uxterm", "XTerm", "xterm", "UXTerm",
                               "uxterm", "rxvt-unicode", "URxvt", "urxvt", "rxvt"})
            ids.emplace(id, TerminalPaste::primarySelection);
        return ids;
    }();
    return table;
}

const std::set<std::string>& PasteService::terminalBundleIds() {
    static const std::set<std::string> ids = [] {
        std::set<std::string> out;
        for (const auto& [id, paste] : terminals()) out.insert(id);
        return out;
    }();
    return ids;
}

std::optional<PasteService::TerminalPaste> PasteService::terminalPaste(
    const std::optional<platform::RunningApp>& app) {
    if (!app || app->appId.empty()) return std::nullopt;
    const auto it = terminals().find(app->appId);
    if (it == terminals().end()) return std::nullopt;
    return it->second;
}

bool PasteService::isTerminal(const std::optional<platform::RunningApp>& app) {
    return app && !app->appId.empty() && terminalBundleIds().count(app->appId) > 0;
}

bool PasteService::paste(const core::ClipItem& item, bool thenPaste) {
    platform::Pasteboard& board = pasteboard_;
    Write write;
    write.thenPaste = thenPaste;

    if (item.kind == core::ClipKind::file) {
        std::vector<std::string> paths = existingPaths(item.text);
        if (paths.empty()) {
            HUD::show("Original file no longer exists", "questionmark.folder");
            return false;
        }
        write.write = [&board, paths] { return board.writeFilePaths(paths); };
    } else if (item.kind == core::ClipKind::image && item.imagePath &&
               std::filesystem::is_regular_file(*item.imagePath)) {
        const std::string path = *item.imagePath;
        if (isTerminal(workspace_.frontmostApp())) {
            write.write = [&board, path] { return board.writeString(path); };
        } else if (auto gif = endsWithGifExtension(path) ? readFile(path) : std::nullopt) {
            write.write = [&board, path, bytes = std::move(*gif)] {
                return board.writeGIF(bytes, path);
            };
        } else {
            // The image is decoded inside the write; one that does not decode writes nothing,
            // so the user's clipboard stays as it was.
            write.write = [&board, path] { return board.writeImageFile(path); };
        }
    } else if (fetchClipboard_ && mentionsClipboard(item)) {
        // Expanded once the clipboard's text is at hand.
        write.needsClipboard = true;
        write.write = [&board, text = item.text] {
            return board.writeString(core::Placeholders::expand(text));
        };
    } else {
        std::string text = item.isSnippet() ? core::Placeholders::expand(item.text) : item.text;
        write.write = [&board, text = std::move(text)] { return board.writeString(text); };
    }

    if (inFlight_) {
        queue_.push_back(std::move(write));
        return true;
    }
    return run(std::move(write));
}

bool PasteService::pasteText(std::string text, bool thenPaste) {
    if (text.empty()) return false;
    platform::Pasteboard& board = pasteboard_;
    Write write;
    write.thenPaste = thenPaste;
    write.write = [&board, text = std::move(text)] { return board.writeString(text); };
    if (inFlight_) {
        queue_.push_back(std::move(write));
        return true;
    }
    return run(std::move(write));
}

bool PasteService::pasteJoined(const std::vector<core::ClipItem>& items, bool thenPaste) {
    if (!fetchClipboard_ || std::none_of(items.begin(), items.end(), mentionsClipboard))
        return pasteText(joinedText(items), thenPaste);
    platform::Pasteboard& board = pasteboard_;
    Write write;
    write.thenPaste = thenPaste;
    write.needsClipboard = true;
    write.write = [&board, items] {
        const std::string text = joinedText(items);
        return !text.empty() && board.writeString(text);
    };
    if (inFlight_) {
        queue_.push_back(std::move(write));
        return true;
    }
    return run(std::move(write));
}

bool PasteService::run(Write write) {
    if (write.needsClipboard) {
        // Counts as under way, so later pastes queue behind it.
        inFlight_ = true;
        write.needsClipboard = false;
        std::weak_ptr<char> alive = alive_;
        fetchClipboard_([this, alive, write = std::move(write)]() mutable {
            if (!alive.lock()) return;
            inFlight_ = false;
            run(std::move(write));
            if (!inFlight_) finishInFlight();
        });
        return true;
    }
    if (!write.write()) return false;
    selfWriteChangeCount_ = pasteboard_.changeCount();
    if (write.thenPaste) sendCmdVIfAllowed();
    return true;
}

void PasteService::sendCmdVIfAllowed() {
    if (keys_.isTrusted()) {
        inFlight_ = true;
        pending_ = platform::ScheduledTask(
            scheduler_, scheduler_.postAfter(kPasteDelay, [this] { sendCmdV(); }));
    } else {
        keys_.requestTrust();
        HUD::show("Copied \u2014 press Ctrl+V (grant Accessibility to auto-paste)", "hand.raised");
    }
    base::NotificationCenter::defaultCenter().post(TourEvents::didPaste, this);
}

void PasteService::sendCmdV() {
    pending_.release();
    std::optional<platform::RunningApp> target = workspace_.frontmostApp();
    // A panel of ours may still hold the keyboard: give it back to the application the user
    // came from, so that the key lands there.
    if (target && workspace_.thisProgramIsActive()) workspace_.activate(*target);
    platform::KeyScript script;
    switch (terminalPaste(target).value_or(TerminalPaste::clipboardKeys)) {
        case TerminalPaste::clipboardKeys:
            script.push_back(platform::KeyStep::press(
                isTerminal(target) ? platform::kTerminalPasteCombo : platform::kPasteCombo));
            break;
        case TerminalPaste::primarySelection:
            // The terminal pastes the primary selection: it carries the clipboard's text for
            // this paste. Without text there is nothing it could paste, and its other keys
            // would reach the shell, so no key is pressed.
            if (std::optional<std::string> text = pasteboard_.readString();
                text && pasteboard_.writePrimaryString(*text))
                script.push_back(platform::KeyStep::press(platform::kPrimaryPasteCombo));
            break;
    }
    std::weak_ptr<char> alive = alive_;
    platform::Scheduler* scheduler = &scheduler_;
    keys_.send(std::move(script), [alive, scheduler, this] {
        // On the sender's thread: touch nothing of the service here, only hop back to the main
        // thread (after the target's read), where it is decided whether the service still lives.
        scheduler->postAfter(kSettleDelay, [alive, this] {
            if (alive.lock()) finishInFlight();
        });
    });
}

void PasteService::finishInFlight() {
    inFlight_ = false;
    while (!inFlight_ && !queue_.empty()) {
        Write next = std::move(queue_.front());
        queue_.pop_front();
        run(std::move(next));
    }
}

}  // namespace app
