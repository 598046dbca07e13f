#include "core/ZipPackage.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Files.h"

namespace core::zip {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 256 * 1024;

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive converts entry names through the thread's locale; in the C locale a non-ASCII
// name comes back as null with a warning. This switches the calling thread (only) to UTF-8
// character handling for the lifetime of the object.
class ScopedUtf8Locale {
public:
    ScopedUtf8Locale() {
        utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (utf8_) previous_ = ::uselocale(utf8_);
    }
    ~ScopedUtf8Locale() {
        if (!utf8_) return;
        ::uselocale(previous_);
        ::freelocale(utf8_);
    }
    ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
    ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

private:
    locale_t utf8_ = static_cast<locale_t>(0);
    locale_t previous_ = static_cast<locale_t>(0);
};

std::string archiveMessage(archive* a, const char* fallback) {
    const char* message = archive_error_string(a);
    return message && *message ? std::string(message) : std::string(fallback);
}

std::string systemMessage(int code) {
    return std::generic_category().message(code);
}

Error ioError(std::string message) {
    return {base::ErrorCode::io, std::move(message)};
}
// An entry or a structure that this unpacker refuses: unpacking it again cannot help.
Error badArchive(std::string message) {
    return {base::ErrorCode::invalidArgument, std::move(message)};
}

// Formats that are compressed already gain nothing from deflate.
bool storedUncompressed(const fs::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" ||
           extension == ".gif" || extension == ".heic" || extension == ".webp";
}

std::optional<Error> writeFileData(archive* a, const fs::path& file) {
    base::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) return ioError("Could not read a file to pack: " + systemMessage(errno));
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return ioError("Could not read a file to pack: " + systemMessage(errno));
        }
        if (got == 0) return std::nullopt;
        const la_ssize_t put = archive_write_data(a, buffer.data(), static_cast<size_t>(got));
        if (put < 0 || put != got)
            return ioError(archiveMessage(a, "Could not write the zip file"));
    }
}

// The relative path components of an entry name, or an error for a name that must not be
// unpacked. "." and empty components are dropped.
std::optional<Error> checkedComponents(const char* name, std::vector<std::string>& components) {
    components.clear();
    if (!name || !*name) return badArchive("The archive holds an entry without a name");
    if (name[0] == '/') return badArchive("The archive holds an entry with an absolute path");
    std::string_view rest(name);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..")
            return badArchive("The archive holds an entry that leads outside its folder");
        components.emplace_back(part);
    }
    return std::nullopt;
}

std::optional<Error> makeDirectoriesBelow(const fs::path& root,
                                          const std::vector<std::string>& components,
                                          std::size_t count) {
    fs::path path = root;
    for (std::size_t i = 0; i < count; ++i) {
        path /= components[i];
        if (::mkdir(path.c_str(), 0700) == 0) continue;
        const int code = errno;
        struct stat info {};
        // lstat: a name that exists must be a real folder that we made, never a link.
        if (code == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        return ioError("Could not create a folder while unpacking: " + systemMessage(code));
    }
    return std::nullopt;
}

}  // namespace

base::Result<void> makePrivateDirectories(const fs::path& folder) {
    fs::path path;
    for (const fs::path& part : folder) {
        path /= part;
        if (part == path.root_path() || part.empty()) continue;
        if (::mkdir(path.c_str(), 0700) == 0) continue;
        const int code = errno;
        std::error_code statError;
        if (code == EEXIST && fs::is_directory(path, statError)) continue;
        return ioError(systemMessage(code));
    }
    return {};
}

static std::optional<Error> packFolder(const fs::path& folder, const fs::path& destination) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error) break;
        if (fs::is_directory(status) || fs::is_regular_file(status)) entries.push_back(it->path());
    }
    if (error) return ioError("Could not list the folder to pack: " + error.message());
    std::sort(entries.begin(), entries.end());

    const ScopedUtf8Locale utf8;
    std::unique_ptr<archive, WriteCloser> a(archive_write_new());
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK)
        return ioError("Could not start a zip file");
    // Names are UTF-8 whatever the process locale.
    archive_write_set_options(a.get(), "hdrcharset=UTF-8");
    if (archive_write_open_filename(a.get(), destination.c_str()) != ARCHIVE_OK)
        return ioError(archiveMessage(a.get(), "Could not create the zip file"));

    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    for (const fs::path& path : entries) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0)
            return ioError("Could not read a file to pack: " + systemMessage(errno));
        const bool directory = S_ISDIR(info.st_mode);
        archive_entry_clear(entry.get());
        std::string name = path.lexically_relative(folder).generic_string();
        if (directory) name += '/';
        archive_entry_set_pathname_utf8(entry.get(), name.c_str());
        archive_entry_set_filetype(entry.get(), directory ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry.get(), directory ? 0755 : 0644);
        archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        if (!directory) {
            archive_entry_set_size(entry.get(), info.st_size);
            if (storedUncompressed(path))
                archive_write_zip_set_compression_store(a.get());
            else
                archive_write_zip_set_compression_deflate(a.get());
        }
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
            return ioError(archiveMessage(a.get(), "Could not write the zip file"));
        if (!directory) {
            if (auto failure = writeFileData(a.get(), path)) return failure;
        }
        if (archive_write_finish_entry(a.get()) != ARCHIVE_OK)
            return ioError(archiveMessage(a.get(), "Could not write the zip file"));
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return ioError(archiveMessage(a.get(), "Could not finish the zip file"));
    return std::nullopt;
}

static std::optional<Error> unpackFile(const fs::path& zipFile, const fs::path& folder,
                                       const Limits& limits) {
    if (auto made = makePrivateDirectories(folder); !made)
        return ioError("Could not create the folder to unpack into: " + made.error().message);

    const ScopedUtf8Locale utf8;
    std::unique_ptr<archive, ReadCloser> a(archive_read_new());
    if (!a || archive_read_support_format_zip_seekable(a.get()) != ARCHIVE_OK)
        return ioError("Could not start reading a zip file");
    if (archive_read_open_filename(a.get(), zipFile.c_str(), 64 * 1024) != ARCHIVE_OK)
        return ioError(archiveMessage(a.get(), "Could not open the zip file"));

    // What may be written before the file system's free space falls to the margin; asked again
    // every kRecheckBytes, since other programs write too.
    constexpr std::uint64_t kRecheckBytes = 32ull * 1024 * 1024;
    auto available = [&]() -> std::optional<std::uint64_t> {
        if (limits.availableBytes) return limits.availableBytes(folder);
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    };
    auto budgetFrom = [&](std::optional<std::uint64_t> bytes) {
        if (!bytes) return std::numeric_limits<std::uint64_t>::max();
        return *bytes > limits.freeSpaceMargin ? *bytes - limits.freeSpaceMargin : 0;
    };
    std::uint64_t budget = budgetFrom(available());  // bytes we may still write
    std::uint64_t sinceCheck = 0;
    const std::string noSpace = "There is not enough free space to unpack the archive";
    const std::string tooLarge = "The archive holds a file larger than " +
                                 std::to_string(limits.maxEntryBytes / (1024 * 1024)) +
                                 " MiB, which is not unpacked";

    std::uint64_t entries = 0;
    std::uint64_t total = 0;
    std::vector<std::string> components;
    std::vector<char> buffer(kChunk);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return badArchive(archiveMessage(a.get(), "The zip file is damaged"));
        if (++entries > limits.maxEntries)
            return badArchive("The archive holds more entries than can be unpacked");

        // A name that could not be converted comes back null with a warning.
        const char* name = archive_entry_pathname_utf8(entry);
        if (!name) name = archive_entry_pathname(entry);
        if (!name) return badArchive("The archive holds an entry whose name cannot be read");
        if (auto bad = checkedComponents(name, components)) return bad;
        if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
            return badArchive("The archive holds a link, which is not unpacked");

        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFDIR) {
            if (auto failure = makeDirectoriesBelow(folder, components, components.size()))
                return failure;
            continue;
        }
        if (type != AE_IFREG)
            return badArchive("The archive holds an entry that is neither a file nor a folder");
        if (components.empty()) return badArchive("The archive holds a file without a name");
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
            const auto declared = static_cast<std::uint64_t>(archive_entry_size(entry));
            if (declared > limits.maxTotalBytes - total)
                return badArchive("The archive is too large to unpack");
            if (declared > limits.maxEntryBytes) return badArchive(tooLarge);
            if (declared > budget) return ioError(noSpace);
        }
        if (auto failure = makeDirectoriesBelow(folder, components, components.size() - 1))
            return failure;

        fs::path target = folder;
        for (const std::string& part : components) target /= part;
        base::FileDescriptor fd(
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.get() < 0)
            return ioError("Could not create a file while unpacking: " + systemMessage(errno));
        std::uint64_t entryBytes = 0;
        for (;;) {
            const la_ssize_t got = archive_read_data(a.get(), buffer.data(), buffer.size());
            if (got < 0) return badArchive(archiveMessage(a.get(), "The zip file is damaged"));
            if (got == 0) break;
            const auto chunk = static_cast<std::uint64_t>(got);
            total += chunk;
            entryBytes += chunk;
            if (total > limits.maxTotalBytes)
                return badArchive("The archive is too large to unpack");
            if (entryBytes > limits.maxEntryBytes) return badArchive(tooLarge);
            if (chunk > budget) return ioError(noSpace);
            budget -= chunk;
            sinceCheck += chunk;
            if (sinceCheck >= kRecheckBytes) {
                sinceCheck = 0;
                budget = std::min(budget, budgetFrom(available()));
            }
            const char* data = buffer.data();
            std::size_t left = static_cast<std::size_t>(got);
            while (left > 0) {
                const ssize_t put = ::write(fd.get(), data, left);
                if (put < 0) {
                    if (errno == EINTR) continue;
                    return ioError("Could not write a file while unpacking: " +
                                   systemMessage(errno));
                }
                data += put;
                left -= static_cast<std::size_t>(put);
            }
        }
        if (!fd.close())
            return ioError("Could not write a file while unpacking: " + systemMessage(errno));
    }
    if (archive_read_close(a.get()) != ARCHIVE_OK)
        return badArchive(archiveMessage(a.get(), "The zip file is damaged"));
    return std::nullopt;
}

base::Result<void> pack(const fs::path& folder, const fs::path& destination) {
    if (auto failure = packFolder(folder, destination)) return *failure;
    return {};
}

base::Result<void> unpack(const fs::path& zipFile, const fs::path& folder, const Limits& limits) {
    if (auto failure = unpackFile(zipFile, folder, limits)) return *failure;
    return {};
}

}  // namespace core::zip
