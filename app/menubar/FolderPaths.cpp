#include "app/menubar/FolderPaths.h"

#include <unordered_set>

#include "core/ClipStore.h"

namespace app::menubar {

FolderPaths::FolderPaths(std::vector<core::ClipFolder> folders) : folders_(std::move(folders)) {
    for (std::size_t i = 0; i < folders_.size(); ++i) index_.emplace(folders_[i].id, i);
    for (const core::ClipFolder& folder : folders_) {
        std::vector<const std::string*> names{&folder.name};
        std::unordered_set<int64_t> seen{folder.id};
        std::optional<int64_t> parent = folder.parentId;
        while (parent && seen.insert(*parent).second) {
            const core::ClipFolder* up = this->folder(*parent);
            if (!up) break;
            names.push_back(&up->name);
            parent = up->parentId;
        }
        std::string joined;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if (!joined.empty()) joined += '/';
            joined += **it;
        }
        paths_.emplace(folder.id, std::move(joined));
    }
}

FolderPaths FolderPaths::read(core::ClipStore& store) {
    return FolderPaths(store.folders());
}

const core::ClipFolder* FolderPaths::folder(int64_t id) const {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &folders_[found->second];
}

std::optional<std::string> FolderPaths::path(std::optional<int64_t> id) const {
    if (!id) return std::nullopt;
    const auto found = paths_.find(*id);
    if (found == paths_.end()) return std::nullopt;
    return found->second;
}

}  // namespace app::menubar
