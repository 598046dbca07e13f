#include "app/palette/PaletteKeyMap.h"

namespace app::palettekeys {
namespace {

std::optional<Decision> ctrlShortcut(int key, bool shift) {
    switch (key) {
        case Qt::Key_F:
            return Decision{Action::toggleExplorer};
        case Qt::Key_T:
            return Decision{shift ? Action::jumpToTopTag : Action::organizeTags};
        case Qt::Key_P:
            return Decision{Action::organizePinboard};
        case Qt::Key_J:
            return Decision{Action::toggleCapturePaused};
        case Qt::Key_Z:
            return Decision{Action::undoDelete};
        case Qt::Key_O:
            return Decision{Action::openSelected};
        case Qt::Key_A:
            return Decision{Action::selectAll};
        case Qt::Key_Y:
            return Decision{Action::togglePreview};
        case Qt::Key_E:
            return Decision{Action::showEmoji};
        // Ctrl+/ is Ctrl+Shift+7 on some layouts, where Qt reports the slash itself; ? is the
        // same key with Shift on US layouts.
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return Decision{Action::toggleCheatSheet};
        case Qt::Key_M:
            return Decision{Action::showMostRecent};
        case Qt::Key_L:
            return Decision{Action::toggleLinks};
        case Qt::Key_I:
            return Decision{Action::toggleImages};
        case Qt::Key_G:
            return Decision{Action::toggleGifs};
        case Qt::Key_S:
            return Decision{Action::toggleScreenshots};
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<Decision> decide(int key, Qt::KeyboardModifiers modifiers, const State& state) {
    modifiers &= ~Qt::KeypadModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_Enter) key = Qt::Key_Return;

    if (ctrl) {
        if (auto shortcut = ctrlShortcut(key, shift)) return shortcut;
    }

    if (state.explorerOpen) {
        const bool arrowsAct = ctrl || state.explorerSearchEmpty;
        switch (key) {
            case Qt::Key_Return:
                return Decision{Action::explorerActivate};
            case Qt::Key_Escape:
                return Decision{Action::explorerClose};
            case Qt::Key_Left:
                if (arrowsAct) return Decision{Action::explorerCollapse};
                return std::nullopt;
            case Qt::Key_Right:
                if (arrowsAct) return Decision{Action::explorerExpand};
                return std::nullopt;
            case Qt::Key_Up:
                return Decision{Action::explorerUp};
            case Qt::Key_Down:
                return Decision{Action::explorerDown};
            default:
                return std::nullopt;
        }
    }

    if (ctrl && key == Qt::Key_Left) return Decision{Action::previousScope};
    if (ctrl && key == Qt::Key_Right) return Decision{Action::nextScope};
    if (alt && key == Qt::Key_Left) return Decision{Action::previousType};
    if (alt && key == Qt::Key_Right) return Decision{Action::nextType};
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            return Decision{Action::movePrevious, shift};
        case Qt::Key_Right:
        case Qt::Key_Down:
            return Decision{Action::moveNext, shift};
        case Qt::Key_Tab:
            return Decision{shift ? Action::previousScope : Action::nextScope};
        case Qt::Key_Backtab:
            return Decision{Action::previousScope};
        case Qt::Key_Return:
            return Decision{Action::paste, false, alt};
        case Qt::Key_Backspace:
            if (!state.selectionEmpty || ctrl) return Decision{Action::deleteSelected};
            return std::nullopt;
        case Qt::Key_Escape:
            return Decision{Action::escape};
        default:
            break;
    }
    if (ctrl && key >= Qt::Key_1 && key <= Qt::Key_9)
        return Decision{Action::quickPaste, false, false, key - Qt::Key_0};
    return std::nullopt;
}

Layer innermost(const Layers& layers) {
    if (layers.cheatSheetOpen) return Layer::cheatSheet;
    if (layers.previewOpen) return Layer::preview;
    if (layers.typeFilterSet) return Layer::typeFilter;
    if (layers.scopeNotClipboard) return Layer::scope;
    if (layers.searchTextNotEmpty) return Layer::searchText;
    return Layer::palette;
}

}  // namespace app::palettekeys
