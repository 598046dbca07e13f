#pragma once
// A DirectoryWatcher for tests: the test announces the folder's changes itself (fire()) and
// says which files are still being written. start() fails, as the real one does, when the path
// is not an existing folder, or when the test asked it to fail.
//
// Identity type; main thread only, like the interface. fire() calls the handler synchronously.

#include <set>
#include <string>

#include "platform/DirectoryWatcher.h"

namespace platform::fake {

class FakeDirectoryWatcher final : public DirectoryWatcher {
public:
    base::Result<void> start(const std::string& path, Handler handler) override;
    void stop() override;
    bool isWatching() const override { return watching_; }
    bool isBeingWritten(const std::string& name) const override { return writing_.count(name) > 0; }

    // --- test controls ---
    // The folder's entries changed; false when nothing is watching.
    bool fire();
    void setBeingWritten(const std::string& name, bool writing);
    void failNextStart(bool fail) { failNextStart_ = fail; }
    // The folder of the current watch (empty when stopped).
    const std::string& path() const { return path_; }
    int startCount() const { return startCount_; }

private:
    Handler handler_;
    std::string path_;
    std::set<std::string> writing_;
    bool watching_ = false;
    bool failNextStart_ = false;
    int startCount_ = 0;
};

}  // namespace platform::fake
