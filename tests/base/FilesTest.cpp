#include "base/Files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/ResultMatchers.h"

namespace {

namespace fs = std::filesystem;
using base::ErrorCode;
using base::Links;
using testsupport::HasErrorCode;

class Folder {
public:
    Folder() {
        path_ = fs::temp_directory_path() /
                ("quorvel-files-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    static inline int count_ = 0;
    fs::path path_;
};

void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

struct ReadCase {
    const char* name;
    // Makes the entry "in" inside the folder.
    std::function<void(const Folder&)> make;
    std::uint64_t maxBytes;
    Links links;
    std::optional<std::string> content;  // none: fails with `code`
    ErrorCode code;
};

TEST(Files, CappedReadTakesRegularFilesUpToTheCapOnly) {
    const auto regular = [](const std::string& text) {
        return [text](const Folder& f) { put(f / "in", text); };
    };
    const auto linkToRegular = [](const Folder& f) {
        put(f / "target", "linked");
        fs::create_symlink(f / "target", f / "in");
    };
    const auto fifo = [](const Folder& f) { ASSERT_EQ(::mkfifo((f / "in").c_str(), 0600), 0); };
    const std::vector<ReadCase> cases = {
        {"regular", regular("gif bytes"), 100, Links::follow, "gif bytes", {}},
        {"empty", regular(""), 100, Links::follow, "", {}},
        {"exactlyTheCap", regular("12345"), 5, Links::follow, "12345", {}},
        {"overTheCap", regular("123456"), 5, Links::follow, {}, ErrorCode::invalidArgument},
        {"missing", [](const Folder&) {}, 100, Links::follow, {}, ErrorCode::notFound},
        {"linkFollowed", linkToRegular, 100, Links::follow, "linked", {}},
        {"linkRefused", linkToRegular, 100, Links::refuse, {}, ErrorCode::invalidArgument},
        // Opened without waiting for a writer, then refused.
        {"fifo", fifo, 100, Links::follow, {}, ErrorCode::invalidArgument},
        {"folder",
         [](const Folder& f) { fs::create_directory(f / "in"); },
         100,
         Links::follow,
         {},
         ErrorCode::invalidArgument},
        {"device",
         [](const Folder& f) { fs::create_symlink("/dev/zero", f / "in"); },
         100,
         Links::follow,
         {},
         ErrorCode::invalidArgument},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        c.make(folder);
        const auto read = base::readFileCapped(folder / "in", c.maxBytes, c.links);
        if (c.content) {
            ASSERT_OK(read);
            EXPECT_EQ(read.value(), *c.content);
        } else {
            EXPECT_THAT(read, HasErrorCode(c.code));
            EXPECT_THAT(read.error().message, ::testing::HasSubstr((folder / "in").string()));
        }
    }
}

struct WriteCase {
    const char* name;
    std::function<void(const Folder&)> make;  // what is at "out" (or around it) beforehand
    bool replace;
    std::optional<ErrorCode> code;  // none: succeeds
};

TEST(Files, PrivateWritesCreateExclusivelyAndNeverFollowALink) {
    const auto existing = [](const Folder& f) { put(f / "out", "old"); };
    const auto link = [](const Folder& f) {
        put(f / "victim", "victim");
        fs::create_symlink(f / "victim", f / "out");
    };
    const auto danglingLink = [](const Folder& f) {
        fs::create_symlink(f / "created-through-link", f / "out");
    };
    const std::vector<WriteCase> cases = {
        {"new", [](const Folder&) {}, false, {}},
        {"existingTarget", existing, false, ErrorCode::invalidArgument},
        {"linkAtTarget", link, false, ErrorCode::invalidArgument},
        {"danglingLinkAtTarget", danglingLink, false, ErrorCode::invalidArgument},
        {"replaceNew", [](const Folder&) {}, true, {}},
        {"replaceExisting", existing, true, {}},
        {"replaceLink", link, true, {}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        c.make(folder);
        const std::string before = fs::is_symlink(folder / "out") ? "" : contents(folder / "out");
        const auto written = c.replace ? base::replacePrivateFile(folder / "out", "new bytes")
                                       : base::writePrivateFile(folder / "out", "new bytes");
        if (!c.code) {
            ASSERT_OK(written);
            EXPECT_FALSE(fs::is_symlink(folder / "out"));
            EXPECT_EQ(contents(folder / "out"), "new bytes");
            EXPECT_EQ(modeOf(folder / "out"), 0600u);
        } else {
            EXPECT_THAT(written, HasErrorCode(*c.code));
            if (!fs::is_symlink(folder / "out")) {
                EXPECT_EQ(contents(folder / "out"), before);
            }
        }
        // Nothing is ever written through a link, and no temporary file stays behind.
        if (fs::exists(folder / "victim")) {
            EXPECT_EQ(contents(folder / "victim"), "victim");
        }
        EXPECT_FALSE(fs::exists(folder / "created-through-link"));
        for (const auto& entry : fs::directory_iterator(folder / "")) {
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
        }
    }
}

TEST(Files, AFailedWriteLeavesNoPartialFile) {
    Folder folder;
    // A parent that is a file: the create fails before anything exists.
    put(folder / "file", "x");
    EXPECT_THAT(base::writePrivateFile(folder / "file" / "out", "bytes"),
                HasErrorCode(ErrorCode::notFound));
    EXPECT_THAT(base::replacePrivateFile(folder / "missing" / "out", "bytes"),
                HasErrorCode(ErrorCode::notFound));

    // A write that fails halfway (the file size limit; root passes permission checks): the
    // partial file is removed, and a replaced file keeps its old content.
    put(folder / "kept", "old");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big(64 * 1024, 'b');
    const auto created = base::writePrivateFile(folder / "partial", big);
    const auto replaced = base::replacePrivateFile(folder / "kept", big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previousHandler);

    EXPECT_THAT(created, HasErrorCode(ErrorCode::io));
    EXPECT_FALSE(fs::exists(folder / "partial"));
    EXPECT_THAT(replaced, HasErrorCode(ErrorCode::io));
    EXPECT_EQ(contents(folder / "kept"), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("file", "kept"));
}

}  // namespace
