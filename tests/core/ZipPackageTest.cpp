#include "core/ZipPackage.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/core/ExchangeFixtures.h"
#include "tests/support/ResultMatchers.h"

namespace core::zip {
namespace {

namespace fs = std::filesystem;
using exchange_testing::directory;
using exchange_testing::file;
using exchange_testing::readFile;
using exchange_testing::TempDir;
using exchange_testing::writeFile;
using exchange_testing::writeZip;
using exchange_testing::ZipEntry;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(ZipPackageTest, PackThenUnpackKeepsContentAtTheRootWithPrivateModes) {
    TempDir dir;
    const fs::path source = dir / "source";
    const std::string image(300'000, '\x89');
    writeFile(source / "manifest.json", "{\"format\": \"x\"}");
    writeFile(source / "images" / "a.png", image);
    writeFile(source / "images" / "caf\xC3\xA9.jpeg", "jpeg bytes");
    fs::create_directories(source / "empty");
    fs::create_symlink("/etc/passwd", source / "images" / "link.png");

    ASSERT_OK(pack(source, dir / "out.zip"));
    const fs::path target = dir / "target" / "deeper";
    ASSERT_OK(unpack(dir / "out.zip", target));

    EXPECT_EQ(readFile(target / "manifest.json"), "{\"format\": \"x\"}");
    EXPECT_EQ(readFile(target / "images" / "a.png"), image);
    EXPECT_EQ(readFile(target / "images" / "caf\xC3\xA9.jpeg"), "jpeg bytes");
    EXPECT_TRUE(fs::is_directory(target / "empty"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "images" / "link.png")));
    EXPECT_FALSE(fs::exists(target / "source"));  // the content is packed, not the folder
    EXPECT_EQ(modeOf(dir / "target"), 0700u);
    EXPECT_EQ(modeOf(target / "images"), 0700u);
    EXPECT_EQ(modeOf(target / "images" / "a.png"), 0600u);
}

TEST(ZipPackageTest, UnpackAcceptsDotStepsAndFolderEntriesInAnyOrder) {
    TempDir dir;
    writeZip(dir / "in.zip",
             {file("./a/b.txt", "b"), directory("a/"), directory("./"), file("c//d.txt", "d")});
    ASSERT_OK(unpack(dir / "in.zip", dir / "out"));
    EXPECT_EQ(readFile(dir / "out" / "a" / "b.txt"), "b");
    EXPECT_EQ(readFile(dir / "out" / "c" / "d.txt"), "d");
}

struct HostileCase {
    const char* name;
    std::vector<ZipEntry> entries;
    Limits limits;
};

TEST(ZipPackageTest, UnpackRefusesHostileArchives) {
    const std::string zeros(2 * 1024 * 1024, '\0');
    const HostileCase cases[] = {
        {"absolute_path", {file("/tmp/quorvel-absolute-escape", "x")}, {}},
        {"parent_step", {file("../escape.txt", "x")}, {}},
        {"parent_step_inside", {file("images/../../escape.txt", "x")}, {}},
        {"symlink", {{"images/link", "/etc/passwd", ZipEntry::Type::symlink}}, {}},
        {"symlink_then_write_through",
         {{"images", "..", ZipEntry::Type::symlink}, file("images/escape.txt", "x")},
         {}},
        {"file_over_folder", {directory("a/"), file("a", "x")}, {}},
        {"too_many_entries",
         {file("1", "x"), file("2", "x"), file("3", "x"), file("4", "x")},
         {1024, 3}},
        {"bomb_over_total_size", {file("zeros.bin", zeros)}, {1024 * 1024, 100}},
        {"sum_over_total_size",
         {file("a", std::string(600, 'a')), file("b", std::string(600, 'b'))},
         {1000, 100}},
        // A small zip of one huge image: refused, not imported as a clip.
        {"one_file_over_its_cap", {file("images/big.png", zeros)}, {.maxEntryBytes = 1024 * 1024}},
        // Unpacking never fills the disk: it stops before the free space falls to the margin.
        {"no_room_left_on_the_target",
         {file("a.bin", zeros)},
         {.freeSpaceMargin = 2 * 1024 * 1024,
          .availableBytes = [](const fs::path&) -> std::optional<std::uint64_t> {
              return 3 * 1024 * 1024;
          }}},
        {"room_runs_out_across_files",
         {file("a.bin", std::string(600 * 1024, 'a')), file("b.bin", std::string(600 * 1024, 'b'))},
         {.freeSpaceMargin = 0,
          .availableBytes = [](const fs::path&) -> std::optional<std::uint64_t> {
              return 1024 * 1024;
          }}},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeZip(dir / "in.zip", c.entries);
        const auto result = unpack(dir / "in.zip", dir / "out" / "root", c.limits);
        ASSERT_FALSE(result);
        EXPECT_FALSE(result.error().message.empty());
        EXPECT_FALSE(fs::exists(dir / "escape.txt"));
        EXPECT_FALSE(fs::exists(dir / "out" / "escape.txt"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out" / "root" / "images")) &&
                     fs::is_symlink(dir / "out" / "root" / "images"));
    }
    EXPECT_FALSE(fs::exists("/tmp/quorvel-absolute-escape"));
}

TEST(ZipPackageTest, UnpackWithRoomToSpareWritesEverything) {
    TempDir dir;
    writeZip(dir / "in.zip", {file("a.bin", std::string(600 * 1024, 'a'))});
    Limits limits{.freeSpaceMargin = 1024 * 1024,
                  .availableBytes = [](const fs::path&) -> std::optional<std::uint64_t> {
                      return 2 * 1024 * 1024;
                  }};
    ASSERT_OK(unpack(dir / "in.zip", dir / "out", limits));
    EXPECT_EQ(fs::file_size(dir / "out" / "a.bin"), 600u * 1024);
}

TEST(ZipPackageTest, UnpackReportsDamagedAndForeignFiles) {
    TempDir dir;
    writeZip(dir / "good.zip", {file("manifest.json", std::string(5000, 'm')),
                                file("images/a.png", std::string(5000, 'p'))});
    const std::string good = readFile(dir / "good.zip");
    writeFile(dir / "truncated.zip", good.substr(0, good.size() / 2));
    writeFile(dir / "text.zip", "this is not a zip file at all\n");

    for (const char* name : {"truncated.zip", "text.zip", "missing.zip"}) {
        SCOPED_TRACE(name);
        const auto result = unpack(dir / name, dir / (std::string(name) + ".out"));
        ASSERT_FALSE(result);
        EXPECT_FALSE(result.error().message.empty());
    }
}

TEST(ZipPackageTest, PackReportsAnUnwritableDestination) {
    TempDir dir;
    writeFile(dir / "source" / "manifest.json", "{}");
    const auto result = pack(dir / "source", dir / "no-such-folder" / "out.zip");
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().message.empty());
}

}  // namespace
}  // namespace core::zip
