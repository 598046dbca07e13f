#include "app/exchange/StowboxTransfer.h"

#include <filesystem>
#include <mutex>
#include <regex>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/Executor.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "core/ZipPackage.h"
#include "tests/app/exchange/FakeFilePicker.h"
#include "tests/core/ExchangeFixtures.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using core::StowboxArchive;
using exchange_testing::directory;
using exchange_testing::file;
using exchange_testing::readFile;
using exchange_testing::TempDir;
using exchange_testing::writeFile;
using exchange_testing::writeZip;

constexpr const char* kUuid = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";

std::string manifestJson(const std::string& folders, const std::string& clips, int version = 1) {
    return "{\"format\": \"quorvel-export\", \"version\": " + std::to_string(version) +
           ", \"exportedAt\": 0, \"scope\": \"everything\", \"folders\": [" + folders +
           "], \"clips\": [" + clips + "]}";
}
std::string clipJson(const std::string& uuid) {
    return "{\"uuid\": \"" + uuid + "\", \"kind\": \"text\", \"text\": \"t " + uuid +
           "\", \"createdAt\": 1, \"pinned\": false, \"tags\": []}";
}

class StowboxTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "tmp");
        base::setLogSink([this](std::string_view line) {
            std::lock_guard lock(logMutex_);
            log_.emplace_back(line);
        });
    }
    void TearDown() override { base::setLogSink(nullptr); }

    // Runs the transfer's background work, then returns the lines its completion received.
    std::vector<std::string> finish() {
        background_.drain();
        return lines_;
    }
    StowboxTransfer::Completion recorder() {
        return [this](const QString& line) { lines_.push_back(line.toStdString()); };
    }
    std::string importLine(const fs::path& file) {
        transfer_.runImport(recorder());
        picker_.chooseOpen(QString::fromStdString(file.string()));
        const auto lines = finish();
        return lines.empty() ? "" : lines.back();
    }
    bool runFoldersLeft() const { return !fs::is_empty(dir_ / "tmp"); }
    std::string exportedScope(const fs::path& zip) {
        const fs::path out = dir_ / ("unpacked-" + std::to_string(++unpacks_));
        EXPECT_TRUE(core::zip::unpack(zip, out).ok());
        EXPECT_TRUE(fs::is_directory(out / "images"));
        return nlohmann::json::parse(readFile(out / "manifest.json"))["scope"];
    }

    TempDir dir_;
    base::FakeClock clock_{1'700'000'000.0};
    core::ClipStore store_{dir_ / "store", clock_};
    testing::FakeFilePicker picker_;
    base::ManualExecutor background_;
    StowboxTransfer transfer_{store_, picker_,     background_, base::Executor::inlineExecutor(),
                              clock_, dir_ / "tmp"};
    std::vector<std::string> lines_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
    int unpacks_ = 0;
};

TEST_F(StowboxTransferTest, ExportPanelOffersTheScopeAndACancelDoesNothing) {
    transfer_.runExport(recorder());
    ASSERT_EQ(picker_.saveRequests, 1);
    const auto& request = picker_.lastSave;
    EXPECT_EQ(request.message.toStdString(),
              "Choose what to share. Expiring secrets and file references are never included.");
    EXPECT_TRUE(std::regex_match(request.proposedName.toStdString(),
                                 std::regex(R"(Quorvel export \d{4}-\d{2}-\d{2}\.quorvel)")));
    EXPECT_EQ(request.choiceLabel.toStdString(), "Include:");
    EXPECT_EQ(request.choices,
              (QStringList{"Snippets and pinboards", "Everything, including history"}));
    EXPECT_EQ(request.initialChoice, 0);
    EXPECT_EQ(request.defaultSuffix.toStdString(), "quorvel");

    picker_.cancelSave();
    EXPECT_EQ(background_.pending(), 0u);
    EXPECT_TRUE(finish().empty());

    transfer_.runImport(recorder());
    EXPECT_EQ(picker_.lastOpen.message.toStdString(),
              "Choose a Quorvel export (.quorvel or .zip). Items you already have are skipped.");
    picker_.cancelOpen();
    EXPECT_TRUE(finish().empty());
}

TEST_F(StowboxTransferTest, TheChosenItemPicksTheScopeAndTheLineComesAfterTheWork) {
    store_.insert("history only", core::ClipKind::text);
    store_.createSnippet({.name = "Name",
                          .text = "snippet text",
                          .keyword = "kw",
                          .folderId = store_.folder("Board").id});
    const fs::path destination = dir_ / "out" / "first.quorvel";
    fs::create_directories(destination.parent_path());

    transfer_.runExport(recorder());
    picker_.chooseSave(QString::fromStdString(destination.string()), 1);
    EXPECT_TRUE(lines_.empty());  // nothing before the background work has run
    EXPECT_EQ(finish(), (std::vector<std::string>{"Exported 2 clips and 1 pinboards"}));
    EXPECT_EQ(exportedScope(destination), "everything");
    EXPECT_FALSE(runFoldersLeft());
    {
        std::lock_guard lock(logMutex_);
        ASSERT_FALSE(log_.empty());
        EXPECT_EQ(log_.back(),
                  "Quorvel: exported 2 clips, 1 pinboards, 0 images to " + destination.string());
    }

    // Exporting over the file replaces it, and leaves no partial file beside it.
    transfer_.runExport(recorder());
    picker_.chooseSave(QString::fromStdString(destination.string()), 0);
    EXPECT_EQ(finish().back(), "Exported 1 clips and 1 pinboards");
    EXPECT_EQ(exportedScope(destination), "snippetsAndPinboards");
    EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), {}), 1);
}

TEST_F(StowboxTransferTest, AFailedExportKeepsWhatWasAtTheDestination) {
    store_.createSnippet({.name = "Name", .text = "snippet text"});
    writeFile(dir_ / "old.quorvel", "the previous export");
    fs::create_directories(dir_ / "folder.quorvel" / "inside");

    // Packing succeeds but the result cannot take the destination's place.
    const std::string line =
        transfer_.exportArchive(StowboxArchive::Scope::everything, dir_ / "folder.quorvel");
    EXPECT_EQ(line.rfind("Export failed: ", 0), 0u) << line;
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.quorvel" / "inside"));

    // The run folder cannot be made.
    StowboxTransfer blocked(store_, picker_, background_, base::Executor::inlineExecutor(), clock_,
                            dir_ / "old.quorvel" / "tmp");
    EXPECT_EQ(blocked.exportArchive(StowboxArchive::Scope::everything, dir_ / "old.quorvel")
                  .rfind("Export failed: ", 0),
              0u);
    EXPECT_EQ(readFile(dir_ / "old.quorvel"), "the previous export");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 4);  // no partial left
    std::lock_guard lock(logMutex_);
    EXPECT_EQ(log_.back().rfind("Quorvel: export failed: ", 0), 0u);
}

TEST_F(StowboxTransferTest, ImportLinesCoverNewPresentAndEmptyArchives) {
    const std::string other = "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb";
    writeZip(dir_ / "two.zip",
             {file("manifest.json", manifestJson("", clipJson(kUuid) + "," + clipJson(other)))});
    EXPECT_EQ(importLine(dir_ / "two.zip"), "Imported 2 clips and 0 pinboards");
    EXPECT_EQ(importLine(dir_ / "two.zip"), "Nothing new \u2014 you already have all 2 clips");

    writeZip(
        dir_ / "board.zip",
        {file("manifest.json",
              manifestJson("{\"uuid\": \"cccccccc-cccc-4ccc-8ccc-cccccccccccc\", \"name\": \"B\"}",
                           clipJson(kUuid)))});
    EXPECT_EQ(importLine(dir_ / "board.zip"), "Imported 0 clips and 1 pinboards");

    // Records the store cannot hold are counted in the line, never left out in silence.
    writeZip(dir_ / "odd.zip",
             {file("manifest.json",
                   manifestJson("", clipJson("") + "," +
                                        clipJson("dddddddd-dddd-4ddd-8ddd-dddddddddddd")))});
    EXPECT_EQ(importLine(dir_ / "odd.zip"),
              "Imported 1 clips and 0 pinboards \u00b7 1 unreadable records skipped");

    writeZip(dir_ / "empty.zip",
             {file("manifest.json", manifestJson("", "")), directory("images/")});
    EXPECT_EQ(importLine(dir_ / "empty.zip"), "No clips found in that export");
    EXPECT_FALSE(runFoldersLeft());
    std::lock_guard lock(logMutex_);
    EXPECT_EQ(log_.back(),
              "Quorvel: imported 0 clips (0 already present), 0 pinboards, 0 images, 0 records "
              "skipped");
}

TEST_F(StowboxTransferTest, ImportFindsTheManifestAtTheRootOrOneFolderDownOnly) {
    const std::string notAnExport = "Import failed: This file is not a Quorvel export.";
    struct Case {
        const char* name;
        std::vector<exchange_testing::ZipEntry> entries;
        std::string line;
    };
    const std::string manifest = manifestJson("", clipJson(kUuid));
    const Case cases[] = {
        {"one_folder_down",
         {file("__MACOSX/._Export", "x"), file("Export/manifest.json", manifest)},
         "Imported 1 clips and 0 pinboards"},
        {"two_folders_down", {file("a/b/manifest.json", manifest)}, notAnExport},
        {"hidden_folder", {file(".hidden/manifest.json", manifest)}, notAnExport},
        {"images_only", {file("images/x.png", "png")}, notAnExport},
        {"bad_manifest", {file("manifest.json", "{not json")}, notAnExport},
        {"newer_version",
         {file("manifest.json", manifestJson("", "", 2))},
         "Import failed: This export was made by a newer Quorvel (format 2). Update the app to "
         "import it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::ClipStore store(dir_ / (std::string("store-") + c.name), clock_);
        StowboxTransfer transfer(store, picker_, base::Executor::inlineExecutor(),
                                 base::Executor::inlineExecutor(), clock_, dir_ / "tmp");
        writeZip(dir_ / (std::string(c.name) + ".zip"), c.entries);
        EXPECT_EQ(transfer.importArchive(dir_ / (std::string(c.name) + ".zip")), c.line);
        EXPECT_FALSE(runFoldersLeft());
    }
}

TEST_F(StowboxTransferTest, DamagedForeignAndHostileFilesFailBeforeAnyWrite) {
    writeFile(dir_ / "text.quorvel", "plain text, not a zip");
    writeZip(dir_ / "good.zip",
             {file("manifest.json", manifestJson("", clipJson(kUuid)) + std::string(4000, ' '))});
    const std::string good = readFile(dir_ / "good.zip");
    writeFile(dir_ / "truncated.zip", good.substr(0, good.size() - 30));
    writeZip(dir_ / "escape.zip", {file("manifest.json", manifestJson("", clipJson(kUuid))),
                                   file("../../escaped.txt", "x")});
    for (const char* name : {"text.quorvel", "truncated.zip", "escape.zip", "missing.zip"}) {
        SCOPED_TRACE(name);
        const std::string line = importLine(dir_ / name);
        EXPECT_EQ(line.rfind("Import failed: Could not package the archive. ", 0), 0u) << line;
        EXPECT_GT(line.size(),
                  std::string("Import failed: Could not package the archive. ").size());
    }
    EXPECT_FALSE(store_.clipByUuid(kUuid));
    EXPECT_FALSE(fs::exists(dir_ / "escaped.txt"));
    EXPECT_FALSE(runFoldersLeft());
}

TEST_F(StowboxTransferTest, TheRunFolderIsPrivateWhileTheImportWrites) {
    writeZip(dir_ / "one.zip", {file("manifest.json", manifestJson("", clipJson(kUuid)))});
    std::vector<unsigned> modes;
    auto& center = base::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(
        core::ClipStore::didChangeNotification, &store_, nullptr, [&](const base::Notification&) {
            for (const auto& entry : fs::directory_iterator(dir_ / "tmp")) {
                struct stat info {};
                ::lstat(entry.path().c_str(), &info);
                modes.push_back(info.st_mode & 0777);
                EXPECT_EQ(entry.path().filename().string().rfind("quorvel-import-", 0), 0u);
            }
        });
    EXPECT_EQ(importLine(dir_ / "one.zip"), "Imported 1 clips and 0 pinboards");
    center.removeObserver(token);
    EXPECT_EQ(modes, (std::vector<unsigned>{0700}));
    EXPECT_FALSE(runFoldersLeft());
}

TEST_F(StowboxTransferTest, ArchiveRootSkipsLinksAndHiddenFolders) {
    writeFile(dir_ / "elsewhere" / "manifest.json", "{}");
    fs::create_directories(dir_ / "root");
    fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "root" / "link");
    writeFile(dir_ / "root" / ".dot" / "manifest.json", "{}");
    EXPECT_EQ(StowboxTransfer::archiveRoot(dir_ / "root"), std::nullopt);
    writeFile(dir_ / "root" / "b" / "manifest.json", "{}");
    writeFile(dir_ / "root" / "a" / "manifest.json", "{}");
    EXPECT_EQ(StowboxTransfer::archiveRoot(dir_ / "root"), dir_ / "root" / "a");
    writeFile(dir_ / "root" / "manifest.json", "{}");
    EXPECT_EQ(StowboxTransfer::archiveRoot(dir_ / "root"), dir_ / "root");
}

}  // namespace
}  // namespace app
