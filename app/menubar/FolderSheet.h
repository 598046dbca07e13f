#pragma once
// FolderSheet: the one-field form through which the Pinboards tab creates a pinboard (a name or
// a path of several levels, at the top level or inside a parent), renames one, or moves one
// under another parent (a path, created as needed; empty for the top level). Return saves and
// Escape cancels; it writes nothing before Save.
//
// New Subfolder resolves the typed path below the parent's id, not through the parent's path
// text. Move with the field unchanged moves nothing; a move path without any level name ("/")
// means the top level. A move into the pinboard's own subtree is refused by the store and shows
// the HUD line "Can't move into its own subfolder".
//
// Identity (a widget); main thread only. `onDone` runs after Save and after Cancel; the
// presenter removes the sheet later, never inside the call.

#include <functional>
#include <string>

#include "app/menubar/FolderSheetMode.h"
#include "app/menubar/PopoverStyle.h"

class QLineEdit;

namespace core {
class ClipStore;
}

namespace app::menubar {

class FolderSheet : public SheetForm {
    Q_OBJECT
public:
    FolderSheet(core::ClipStore& store, FolderSheetMode mode, std::function<void()> onDone,
                QWidget* parent = nullptr);

    const FolderSheetMode& mode() const { return mode_; }
    static QString title(const FolderSheetMode& mode);
    static QString placeholder(const FolderSheetMode& mode);
    static QString caption(const FolderSheetMode& mode);
    // What the field opens with: the name for rename, the parent's path for move.
    static std::string initialText(core::ClipStore& store, const FolderSheetMode& mode);

    QLineEdit* field() const { return field_; }
    bool saveDisabled() const;
    void save();
    void cancel();

private:
    core::ClipStore& store_;
    FolderSheetMode mode_;
    std::function<void()> onDone_;
    std::string initialText_;
    QLineEdit* field_;
    bool done_ = false;
};

}  // namespace app::menubar
