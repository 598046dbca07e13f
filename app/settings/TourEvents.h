#pragma once
// TourEvents: the names of the seven notifications with which capture, paste, the palette and
// the popover tell the welcome tour what the user just did. They are posted on
// base::NotificationCenter::defaultCenter(); the tour matches them by name alone, and the sender
// carries no meaning.
//
// Constants; any thread.

namespace app {

struct TourEvents {
    TourEvents() = delete;

    // After each capture; user info "kind" (the clip kind's raw string) and, from the clipboard
    // watcher, "preview" (a one-line preview).
    static constexpr const char* didCapture = "QuorvelDidCapture";
    // The palette was shown.
    static constexpr const char* paletteDidShow = "QuorvelPaletteDidShow";
    // The palette's search text changed to a non-empty value.
    static constexpr const char* paletteDidSearch = "QuorvelPaletteDidSearch";
    // The palette's pinboard and tag explorer opened.
    static constexpr const char* explorerDidOpen = "QuorvelExplorerDidOpen";
    // The paste service's paste-key step ran, whether or not the keystroke could be sent.
    static constexpr const char* didPaste = "QuorvelDidPaste";
    // A keyword expansion finished; user info "keyword".
    static constexpr const char* didExpandSnippet = "QuorvelDidExpandSnippet";
    // The status item opened the popover.
    static constexpr const char* popoverDidShow = "QuorvelPopoverDidShow";
};

}  // namespace app
