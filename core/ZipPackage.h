#pragma once
// ZipPackage: packs a folder's content into a zip file and unpacks a zip file into a folder, in
// process over libarchive. Unpacking treats the zip as hostile: it accepts only regular files
// and folders with relative names free of ".." steps, never creates a link, writes every file
// and folder privately (0600, 0700), checks every libarchive return code, and stops past an
// entry count and a total size. Stateless functions, safe from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/Result.h"

namespace core::zip {

struct Limits {
    // Bytes actually written, summed over every file (header sizes are not trusted).
    std::uint64_t maxTotalBytes = 8ull * 1024 * 1024 * 1024;
    std::uint64_t maxEntries = 250'000;
    // Bytes of any one file: an export's largest file, its manifest, stays far below (a
    // 100,000-clip manifest is tens of MB), and no image the program stores comes near it.
    std::uint64_t maxEntryBytes = 256ull * 1024 * 1024;
    // Unpacking stops before the target's file system has less than this left: a small zip
    // can hold gigabytes of zeros, and a full disk would fail the user's other programs too.
    std::uint64_t freeSpaceMargin = 128ull * 1024 * 1024;
    // The bytes available to us on the file system holding a path (statvfs); tests replace it.
    std::function<std::optional<std::uint64_t>(const std::filesystem::path&)> availableBytes;
};

// The failure of a pack or unpack; its message is a sentence without a final period, shown to
// the user as it stands. invalidArgument: the zip holds what this unpacker refuses (or is
// damaged); io: the file system or libarchive failed.
using Error = base::Error;

// Zips the content of `folder` (not the folder itself) into `destination`, which is created or
// replaced. Entries are named relative to `folder` with "/" separators, folders first. Only
// regular files and folders are packed; a symbolic link inside `folder` is left out.
base::Result<void> pack(const std::filesystem::path& folder,
                        const std::filesystem::path& destination);

// Creates `folder` (mode 0700, with missing parents) and unpacks `zipFile` into it. On an error
// the entries written so far stay; the caller removes the folder.
base::Result<void> unpack(const std::filesystem::path& zipFile, const std::filesystem::path& folder,
                          const Limits& limits = {});

// Creates `folder` and any missing parents with mode 0700. The error's message is the system's
// description of the failure.
base::Result<void> makePrivateDirectories(const std::filesystem::path& folder);

}  // namespace core::zip
