#include "core/ClipStore.h"

#include <cstdlib>

#include <sqlite3.h>

namespace core {

ClipStore& ClipStore::shared() {
    static ClipStore* store = new ClipStore(defaultDirectory(), base::Clock::system());
    return *store;
}

ClipStore::ClipStore(const std::filesystem::path& directory, base::Clock& clock)
    : directory_(directory), clock_(clock) {
    imagesDirectory_ = directory_ / "images";
    trashDirectory_ = imagesDirectory_ / ".trash";
    databaseURL_ = directory_ / "quorvel.db";
}

ClipStore::~ClipStore() {
    if (db_) sqlite3_close(db_);
}

std::filesystem::path ClipStore::defaultDirectory() {
    const char* dir = std::getenv("QUORVEL_DATA_DIR");
    if (dir && *dir) return std::filesystem::absolute(dir);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / "Quorvel";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".local/share/Quorvel";
}

std::vector<ClipItem> ClipStore::fetchHistory(int) { return {}; }

}  // namespace core
