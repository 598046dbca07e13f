#include "app/menubar/FolderSheetMode.h"

namespace app::menubar {

FolderSheetMode FolderSheetMode::create(std::optional<core::ClipFolder> parent) {
    return {Kind::create, std::move(parent)};
}

FolderSheetMode FolderSheetMode::rename(core::ClipFolder folder) {
    return {Kind::rename, std::move(folder)};
}

FolderSheetMode FolderSheetMode::move(core::ClipFolder folder) {
    return {Kind::move, std::move(folder)};
}

std::string FolderSheetMode::id() const {
    switch (kind) {
        case Kind::create:
            return "create-" + std::to_string(folder ? folder->id : -1);
        case Kind::rename:
            return "rename-" + std::to_string(folder ? folder->id : -1);
        case Kind::move:
            return "move-" + std::to_string(folder ? folder->id : -1);
    }
    return {};
}

}  // namespace app::menubar
