#pragma once
// The palette's key map as one pure decision: a key press and the little of the palette's state
// that the map depends on in, the action out (or none: the key goes on to the focused field).
// The controller runs it from an event filter on the panel's window, which sees each key once.
//
// Keys as Qt delivers them on this desktop: Ctrl stands where the map was drawn with Command and
// Alt where it was drawn with Option; Shift+Tab arrives as Key_Backtab; the deleting key is
// Backspace; the keypad flag is masked, so keypad Enter and digits act as their main keys;
// letters and digits are matched by key(), since Ctrl+letter carries no text.
//
// Values and free functions; no state, any thread.

#include <optional>

#include <Qt>

namespace app::palettekeys {

enum class Action {
    toggleExplorer,
    organizeTags,
    jumpToTopTag,
    organizePinboard,
    toggleCapturePaused,
    undoDelete,
    openSelected,
    selectAll,
    togglePreview,
    showEmoji,
    toggleCheatSheet,
    showMostRecent,
    toggleLinks,
    toggleImages,
    toggleGifs,
    toggleScreenshots,
    // Explorer open.
    explorerActivate,
    explorerClose,
    explorerCollapse,
    explorerExpand,
    explorerUp,
    explorerDown,
    // The strip.
    previousScope,
    nextScope,
    previousType,
    nextType,
    movePrevious,  // `extending` tells whether Shift was held
    moveNext,
    paste,  // `copyOnly` tells whether Alt was held
    deleteSelected,
    escape,
    quickPaste,  // `number` 1 to 9
};

struct Decision {
    Action action;
    bool extending = false;
    bool copyOnly = false;
    int number = 0;
    bool operator==(const Decision&) const = default;
};

struct State {
    bool explorerOpen = false;
    bool explorerSearchEmpty = true;
    bool selectionEmpty = true;
};

// The action for a key press, or none when the key passes to the focused field.
std::optional<Decision> decide(int key, Qt::KeyboardModifiers modifiers, const State& state);

// What Escape closes: the first layer that is present, else the palette.
enum class Layer { cheatSheet, preview, typeFilter, scope, searchText, palette };
struct Layers {
    bool cheatSheetOpen = false;
    bool previewOpen = false;
    bool typeFilterSet = false;
    bool scopeNotClipboard = false;
    bool searchTextNotEmpty = false;
};
Layer innermost(const Layers& layers);

}  // namespace app::palettekeys
