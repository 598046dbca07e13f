#pragma once
// Change notification for one folder's entries, from the kernel: no polling. The handler runs
// when entries appear in the folder (a file created, moved in, or closed after writing), once
// for each batch of such events, so a burst of writes costs a few calls, not one per write.
//
// A file that was opened and written and is not closed yet counts as still being written
// (isBeingWritten): a screenshot tool writing a large PNG slowly announces the file when it
// is created and again when it is complete, and a reader waits for the second.
//
// Identity type. Main thread only: start() and stop() are called there and the handler runs
// there, from the event loop, never inside start() or stop().

#include <functional>
#include <string>

#include "base/Result.h"

namespace platform {

class DirectoryWatcher {
public:
    using Handler = std::function<void()>;

    virtual ~DirectoryWatcher() = default;

    // Watches the folder at `path`, replacing an earlier watch and its handler. Fails when the
    // folder cannot be watched: notFound when it does not exist or is not a folder, unavailable
    // without permission or past the system's watch limit, io otherwise; the watcher is then
    // stopped. The message names the path.
    virtual base::Result<void> start(const std::string& path, Handler handler) = 0;
    // Ends the watch; no handler call follows. Safe when not watching.
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;

    // Whether the entry `name` of the watched folder has been written since it was last
    // opened and is still open for writing.
    virtual bool isBeingWritten(const std::string& name) const = 0;
};

}  // namespace platform
