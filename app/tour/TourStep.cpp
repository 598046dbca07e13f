#include "app/tour/TourStep.h"

#ifndef QUORVEL_SUPPORT_ADDRESS
#define QUORVEL_SUPPORT_ADDRESS "support@quorvel.app"
#endif

namespace app::tour {

std::string_view supportAddress() {
    return QUORVEL_SUPPORT_ADDRESS;
}

std::optional<TourStep> stepFromRaw(long long raw) {
    if (raw < 0 || raw >= kStepCount) return std::nullopt;
    return static_cast<TourStep>(raw);
}

const std::array<TourStep, kStepCount>& allSteps() {
    static const std::array<TourStep, kStepCount> steps = {
        TourStep::permission, TourStep::copy,      TourStep::palette, TourStep::search,
        TourStep::paste,      TourStep::organise,  TourStep::ocr,     TourStep::snippet,
        TourStep::menuBar,    TourStep::shortcuts, TourStep::done,
    };
    return steps;
}

std::string title(TourStep step) {
    switch (step) {
        case TourStep::permission:
            return "Welcome to Quorvel";
        case TourStep::copy:
            return "Copy something";
        case TourStep::palette:
            return "Open the palette";
        case TourStep::search:
            return "Search your history";
        case TourStep::paste:
            return "Paste it back";
        case TourStep::organise:
            return "Pinboards and tags";
        case TourStep::ocr:
            return "Snip text off the screen";
        case TourStep::snippet:
            return "Expand a snippet";
        case TourStep::menuBar:
            return "Your menu bar icon";
        case TourStep::shortcuts:
            return "Shortcuts worth knowing";
        case TourStep::done:
            return "You're set";
    }
    return {};
}

std::string body(TourStep step) {
    switch (step) {
        case TourStep::permission:
            return "Quorvel lives in your menu bar and keeps everything you copy. One permission "
                   "lets it press Ctrl+V for you, so pasting from the stowbox lands straight in "
                   "the app you were using.";
        case TourStep::copy:
            return "Select any text in any app and press Ctrl+C, like you always do. It lands in "
                   "the stowbox automatically. Passwords are skipped and one-time codes expire on "
                   "their own.";
        case TourStep::palette:
            return "Press Shift+Super+V over any app. The palette floats up with everything you "
                   "have copied, newest first.";
        case TourStep::search:
            return "With the palette open, just start typing. It searches the full text of every "
                   "card, including text inside screenshots. Arrow keys move between results.";
        case TourStep::paste:
            // There is no global Ctrl+1..9: the number keys paste only inside the palette.
            return "Press \u23CE to paste the selected card into the app you came from. Ctrl+1 "
                   "to Ctrl+9 paste one of the first nine cards while the palette is open.";
        case TourStep::organise:
            return "In the palette, press Ctrl+F to open the explorer: your pinboards (folders) "
                   "and tags, with counts. Ctrl+P files the selected card into a pinboard and "
                   "Ctrl+T tags it.";
        case TourStep::ocr:
            return "Press Shift+Super+2 and drag over any text you cannot select: a video frame, "
                   "a PDF, a screenshot. The text goes on your clipboard and, with the image, into "
                   "the stowbox.";
        case TourStep::snippet:
            return "We added a sample snippet. Type :hi followed by a space in any text field and "
                   "watch it expand. Save your own from any card with Save as Snippet.";
        case TourStep::menuBar:
            return "Click the clipboard icon at the top of your screen. It opens your history, "
                   "snippets, pinboards, and settings, and shows how much was captured today.";
        case TourStep::shortcuts:
            return "Press Ctrl+/ inside the palette any time to see the full list.";
        case TourStep::done:
            return "That is the whole app. You can replay this tour from Settings any time, and " +
                   std::string(supportAddress()) + " reads every message.";
    }
    return {};
}

std::string symbol(TourStep step) {
    switch (step) {
        case TourStep::permission:
            return "lock.open";
        case TourStep::copy:
            return "doc.on.clipboard";
        case TourStep::palette:
            return "keyboard";
        case TourStep::search:
            return "magnifyingglass";
        case TourStep::paste:
            return "return";
        case TourStep::organise:
            return "folder.badge.gearshape";
        case TourStep::ocr:
            return "text.viewfinder";
        case TourStep::snippet:
            return "text.badge.plus";
        case TourStep::menuBar:
            return "menubar.arrow.up.rectangle";
        case TourStep::shortcuts:
            return "command";
        case TourStep::done:
            return "checkmark.seal.fill";
    }
    return {};
}

std::optional<std::string> shortcut(TourStep step) {
    switch (step) {
        case TourStep::copy:
            return "Ctrl+C";
        case TourStep::palette:
            return "Shift+Super+V";
        case TourStep::search:
            return "type\u2026";
        case TourStep::paste:
            return "\u23CE";
        case TourStep::organise:
            return "Ctrl+F";
        case TourStep::ocr:
            return "Shift+Super+2";
        case TourStep::snippet:
            return ":hi\u2423";
        case TourStep::menuBar:
            return "click \u25A4";
        case TourStep::permission:
        case TourStep::shortcuts:
        case TourStep::done:
            return std::nullopt;
    }
    return std::nullopt;
}

bool isOptional(TourStep step) {
    const int raw = rawValue(step);
    return raw >= 5 && raw <= 8;
}

const std::array<CheatRow, 12>& cheatSheet() {
    static const std::array<CheatRow, 12> rows = {{
        {"Shift+Super+V", "Palette"},
        {"Ctrl+1\u20139", "Quick paste"},
        {"Alt+Super+V", "Paste stack"},
        {"Ctrl+Super+V / Ctrl Ctrl", "Picker at the cursor"},
        {"Shift+Super+2", "Snip text (OCR)"},
        {"Ctrl+E", "Emoji library"},
        {"Ctrl+F", "Pinboards and tags"},
        {"Ctrl+P / Ctrl+T", "File / tag a card"},
        {"Alt+Return", "Copy, don't paste"},
        {"Shift+Return", "Paste as plain text"},
        {"Ctrl+J", "Pause capture"},
        {"Ctrl+/", "All shortcuts"},
    }};
    return rows;
}

}  // namespace app::tour
