#include "platform/x11/InotifyDirectoryWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <QSocketNotifier>

namespace platform::x11 {

namespace {
constexpr uint32_t kAppeared = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE;
constexpr uint32_t kMask =
    kAppeared | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

base::Error failure(int code, const std::string& call) {
    base::ErrorCode kind = base::ErrorCode::io;
    // IN_ONLYDIR turns a file in place of the folder into ENOTDIR.
    if (code == ENOENT || code == ENOTDIR) kind = base::ErrorCode::notFound;
    // EMFILE and ENOSPC: the per-user limits on inotify instances and watches.
    if (code == EACCES || code == EPERM || code == EMFILE || code == ENOSPC)
        kind = base::ErrorCode::unavailable;
    return {kind, call + std::strerror(code)};
}

}  // namespace

struct InotifyDirectoryWatcher::Impl {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    Handler handler;
    std::set<std::string> writing;

    void close() {
        if (notifier) {
            // close() may run inside the notifier's own signal (a handler that stops the watch).
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
        handler = nullptr;
        writing.clear();
    }

    // Reads every queued event; true when an entry appeared.
    bool drain() {
        bool appeared = false;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = ::read(fd, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR) continue;
            if (length <= 0) break;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    // Events were lost: let the reader look at the whole folder again.
                    appeared = true;
                    continue;
                }
                if (event->len == 0) continue;  // the folder itself
                const std::string name(event->name);
                if (event->mask & IN_MODIFY) writing.insert(name);
                if (event->mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
                    writing.erase(name);
                }
                if (event->mask & kAppeared) appeared = true;
            }
        }
        return appeared;
    }
};

InotifyDirectoryWatcher::InotifyDirectoryWatcher() : impl_(std::make_unique<Impl>()) {}

InotifyDirectoryWatcher::~InotifyDirectoryWatcher() {
    impl_->close();
}

base::Result<void> InotifyDirectoryWatcher::start(const std::string& path, Handler handler) {
    impl_->close();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return failure(errno, "inotify_init1: ");
    if (::inotify_add_watch(fd, path.c_str(), kMask) < 0) {
        const int saved = errno;
        ::close(fd);
        return failure(saved, "inotify_add_watch " + path + ": ");
    }
    impl_->fd = fd;
    impl_->handler = std::move(handler);
    impl_->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, impl_->notifier.get(),
                     [impl = impl_.get()] {
                         if (!impl->drain() || !impl->handler) return;
                         // The handler may stop or restart the watch: call a copy.
                         Handler call = impl->handler;
                         call();
                     });
    return {};
}

void InotifyDirectoryWatcher::stop() {
    impl_->close();
}

bool InotifyDirectoryWatcher::isWatching() const {
    return impl_->fd >= 0;
}

bool InotifyDirectoryWatcher::isBeingWritten(const std::string& name) const {
    return impl_->writing.count(name) > 0;
}

}  // namespace platform::x11
