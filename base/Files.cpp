#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Uuid.h"

namespace base {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileDescriptor::close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

namespace fs = std::filesystem;

namespace {

ErrorCode codeOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return ErrorCode::notFound;
        case ELOOP:
        case EEXIST:
        case EISDIR:
            return ErrorCode::invalidArgument;
        case EACCES:
        case EPERM:
        case EROFS:
            return ErrorCode::unavailable;
        default:
            return ErrorCode::io;
    }
}

Error systemError(const char* call, const fs::path& path, int error) {
    return {codeOf(error), std::string(call) + " " + path.string() + ": " + std::strerror(error)};
}

Result<void> writeNew(const fs::path& path, const char* data, std::size_t size) {
    base::FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) return systemError("open", path, errno);
    // From here on the file is ours: every failure removes it.
    const auto failed = [&](const char* call, int error) {
        ::unlink(path.c_str());
        return systemError(call, path, error);
    };
    while (size > 0) {
        const ssize_t written = ::write(fd.get(), data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return failed("write", errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    if (!fd.close()) return failed("close", errno);
    return {};
}

Result<void> replaceWith(const fs::path& path, const char* data, std::size_t size) {
    fs::path temporary = path;
    temporary += ".tmp-" + newUuid();
    if (auto written = writeNew(temporary, data, size); !written) return written;
    // rename() replaces the entry itself: a link at `path` is replaced, not followed.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return systemError("rename", path, error);
    }
    return {};
}

const char* chars(std::span<const std::uint8_t> bytes) {
    return reinterpret_cast<const char*>(bytes.data());
}

}  // namespace

Result<std::string> readFileCapped(const fs::path& path, std::uint64_t maxBytes, Links links) {
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::refuse) flags |= O_NOFOLLOW;
    base::FileDescriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) return systemError("open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return systemError("fstat", path, errno);
    if (!S_ISREG(info.st_mode))
        return Error{ErrorCode::invalidArgument, "read " + path.string() + ": not a regular file"};
    const auto overCap = [&] {
        return Error{ErrorCode::invalidArgument, "read " + path.string() + ": larger than " +
                                                     std::to_string(maxBytes) + " bytes"};
    };
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) return overCap();

    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        // One byte past the cap is enough to tell a file that grew meanwhile.
        const std::uint64_t left = maxBytes - content.size();
        const std::size_t want =
            left >= sizeof buffer ? sizeof buffer : static_cast<std::size_t>(left) + 1;
        const ssize_t got = ::read(fd.get(), buffer, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return systemError("read", path, errno);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > maxBytes) return overCap();
    }
    return content;
}

Result<void> writePrivateFile(const fs::path& path, std::string_view bytes) {
    return writeNew(path, bytes.data(), bytes.size());
}

Result<void> writePrivateFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return writeNew(path, chars(bytes), bytes.size());
}

Result<void> replacePrivateFile(const fs::path& path, std::string_view bytes) {
    return replaceWith(path, bytes.data(), bytes.size());
}

Result<void> replacePrivateFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    return replaceWith(path, chars(bytes), bytes.size());
}

}  // namespace base
