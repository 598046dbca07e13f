#include "platform/fake/FakeWorkspace.h"

namespace platform::fake {

bool FakeWorkspace::activate(const RunningApp& app) {
    if (app.window == 0 || goneWindows_.count(app.window)) return false;
    activations_.push_back(app);
    frontmost_ = app;
    ownActive_ = isThisProgram(app);
    return true;
}

std::optional<std::string> FakeWorkspace::iconForAppId(const std::string& appId) {
    auto it = icons_.find(appId);
    if (it == icons_.end()) return std::nullopt;
    return it->second;
}

bool FakeWorkspace::openUrl(const std::string& url) {
    openings_.push_back("url " + url);
    return true;
}

bool FakeWorkspace::openFile(const std::string& path) {
    openings_.push_back("file " + path);
    return true;
}

}  // namespace platform::fake
