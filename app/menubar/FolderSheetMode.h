#pragma once
// FolderSheetMode: what the folder sheet is for, with the pinboard it concerns as it was when
// the sheet was asked for: create (at the top level, or inside a parent), rename or move.
// id() names the mode: "create--1" at the top level, "create-7", "rename-7", "move-7".
//
// A value.

#include <optional>
#include <string>

#include "core/ClipItem.h"

namespace app::menubar {

struct FolderSheetMode {
    enum class Kind { create, rename, move };
    Kind kind = Kind::create;
    // The parent for create (none: the top level); the pinboard itself for rename and move.
    std::optional<core::ClipFolder> folder;

    static FolderSheetMode create(std::optional<core::ClipFolder> parent = std::nullopt);
    static FolderSheetMode rename(core::ClipFolder folder);
    static FolderSheetMode move(core::ClipFolder folder);

    std::string id() const;
    bool operator==(const FolderSheetMode&) const = default;
};

}  // namespace app::menubar
