#pragma once
// Files: the two ways the program touches files it does not fully control. A capped read for
// files named by others (a path on the clipboard, an export chosen in a file panel, a manifest
// inside an unpacked archive), which a pipe, a device or a huge file cannot stall or exhaust;
// and private writes for the image files in the data folder, which never follow a link put in
// their place, are readable by the user alone (0600), and leave no partial file behind.
//
// Stateless functions, safe from any thread. Errors name the path and the failed call:
// notFound (no such entry), invalidArgument (not a regular file, over the cap, a link where
// none is followed, an entry already there), unavailable (permission, read-only file system),
// io (anything else).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace base {

// An open file descriptor, closed when it goes. A value owner: moves are not needed by its
// users, so copies and moves are deleted.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, so that a failed close (a full disk on some file systems) is seen.
    bool close();

private:
    int fd_;
};

// The largest image file the program copies into its data folder from elsewhere (a GIF named
// on the clipboard, a screenshot, an archive's image): far above any screen capture, far below
// what would exhaust memory.
inline constexpr std::uint64_t maxImageFileBytes = 256ull * 1024 * 1024;

// Whether the last component of a path to read may be a symbolic link to a regular file.
enum class Links { follow, refuse };

// The whole content of the regular file at `path`, reading at most `maxBytes` (a file longer
// than that is refused, also when it grows during the read). The open never blocks: a pipe or
// a device is refused without waiting for a writer.
Result<std::string> readFileCapped(const std::filesystem::path& path, std::uint64_t maxBytes,
                                   Links links = Links::follow);

// Creates the file at `path` exclusively (mode 0600) and writes `bytes` in full. Whatever is at
// `path` already (a file, a link, a folder) makes it fail and stays untouched. On any failure
// nothing is left at `path`.
Result<void> writePrivateFile(const std::filesystem::path& path, std::string_view bytes);
Result<void> writePrivateFile(const std::filesystem::path& path,
                              std::span<const std::uint8_t> bytes);

// Like writePrivateFile, but an entry already at `path` is replaced, never written through: the
// bytes go to a new private file beside it, which is then renamed over it. On a failure the
// old entry stays as it was.
Result<void> replacePrivateFile(const std::filesystem::path& path, std::string_view bytes);
Result<void> replacePrivateFile(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

}  // namespace base
