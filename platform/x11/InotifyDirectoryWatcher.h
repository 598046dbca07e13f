#pragma once
// The DirectoryWatcher over inotify, read through a QSocketNotifier on the GUI thread's event
// loop. Entries appearing (IN_CREATE, IN_MOVED_TO, IN_CLOSE_WRITE) call the handler once per
// read of the descriptor. Writes (IN_MODIFY) mark a file as being written until it is closed,
// removed or moved away; they never call the handler, so a slow writer costs nothing.
//
// Needs a QCoreApplication (the notifier lives on its thread). Identity type; GUI thread only.

#include <memory>

#include "platform/DirectoryWatcher.h"

namespace platform::x11 {

class InotifyDirectoryWatcher final : public DirectoryWatcher {
public:
    InotifyDirectoryWatcher();
    ~InotifyDirectoryWatcher() override;
    InotifyDirectoryWatcher(const InotifyDirectoryWatcher&) = delete;
    InotifyDirectoryWatcher& operator=(const InotifyDirectoryWatcher&) = delete;

    base::Result<void> start(const std::string& path, Handler handler) override;
    void stop() override;
    bool isWatching() const override;
    bool isBeingWritten(const std::string& name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
