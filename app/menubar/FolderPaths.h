#pragma once
// FolderPaths: every live pinboard's full path ("Work/Clients"), read from the store once per
// rebuild of a list instead of once per row (each ClipStore::path call reads the whole pinboard
// list again). The walk follows ClipStore::path: it ends at a parent that is not live and at an
// id already on the path.
//
// A value; build it on the thread that reads the store.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ClipItem.h"

namespace core {
class ClipStore;
}

namespace app::menubar {

class FolderPaths {
public:
    FolderPaths() = default;
    explicit FolderPaths(std::vector<core::ClipFolder> folders);
    static FolderPaths read(core::ClipStore& store);

    const std::vector<core::ClipFolder>& folders() const { return folders_; }
    const core::ClipFolder* folder(int64_t id) const;
    // The path of a live pinboard; none for an id that names no live pinboard.
    std::optional<std::string> path(std::optional<int64_t> id) const;

private:
    std::vector<core::ClipFolder> folders_;
    std::unordered_map<int64_t, std::size_t> index_;
    std::unordered_map<int64_t, std::string> paths_;
};

}  // namespace app::menubar
