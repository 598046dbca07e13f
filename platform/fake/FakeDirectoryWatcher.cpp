#include "platform/fake/FakeDirectoryWatcher.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform::fake {

bool FakeDirectoryWatcher::start(const std::string& path, Handler handler) {
    stop();
    ++startCount_;
    std::error_code ec;
    if (failNextStart_ || !std::filesystem::is_directory(path, ec)) {
        failNextStart_ = false;
        error_ = "cannot watch " + path;
        return false;
    }
    error_.clear();
    path_ = path;
    handler_ = std::move(handler);
    watching_ = true;
    return true;
}

void FakeDirectoryWatcher::stop() {
    watching_ = false;
    handler_ = nullptr;
    path_.clear();
}

bool FakeDirectoryWatcher::fire() {
    if (!watching_ || !handler_) return false;
    Handler handler = handler_;
    handler();
    return true;
}

void FakeDirectoryWatcher::setBeingWritten(const std::string& name, bool writing) {
    if (writing) {
        writing_.insert(name);
    } else {
        writing_.erase(name);
    }
}

}  // namespace platform::fake
