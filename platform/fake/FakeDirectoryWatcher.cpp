#include "platform/fake/FakeDirectoryWatcher.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform::fake {

base::Result<void> FakeDirectoryWatcher::start(const std::string& path, Handler handler) {
    stop();
    ++startCount_;
    if (failNextStart_) {
        failNextStart_ = false;
        return base::Error{base::ErrorCode::io, "cannot watch " + path};
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec))
        return base::Error{base::ErrorCode::notFound, "cannot watch " + path + ": not a folder"};
    path_ = path;
    handler_ = std::move(handler);
    watching_ = true;
    return {};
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
