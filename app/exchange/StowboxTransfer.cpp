#include "app/exchange/StowboxTransfer.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "app/exchange/FilePicker.h"
#include "base/Log.h"
#include "base/Shared.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "core/ZipPackage.h"

namespace app {

namespace fs = std::filesystem;
using core::StowboxArchive;

namespace {

// The tool's own words come after this sentence, for packing and unpacking alike.
constexpr const char* kPackagingFailed = "Could not package the archive. ";

base::Installed<StowboxTransfer> gShared{"StowboxTransfer"};

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Removes a run folder when the run ends, however it ends.
class RunFolder {
public:
    explicit RunFolder(fs::path path) : path_(std::move(path)) {}
    ~RunFolder() { removeQuietly(path_); }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

StowboxTransfer::StowboxTransfer(core::ClipStore& store, FilePicker& picker,
                                 base::Executor& background, base::Executor& main,
                                 const base::Clock& clock, fs::path temporaryRoot)
    : store_(store),
      picker_(picker),
      background_(background),
      main_(main),
      clock_(clock),
      temporaryRoot_(std::move(temporaryRoot)) {}

StowboxTransfer& StowboxTransfer::shared() {
    return gShared.get();
}
void StowboxTransfer::install(StowboxTransfer* transfer) {
    gShared.install(transfer);
}

fs::path StowboxTransfer::runFolder(const char* prefix) const {
    fs::path root = temporaryRoot_;
    if (root.empty()) {
        std::error_code error;
        root = fs::temp_directory_path(error);
        if (error) root = "/tmp";
    }
    return root / (prefix + base::newUuidUpper());
}

QString StowboxTransfer::proposedFileName() const {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("yyyy-MM-dd"), icu::Locale::getDefault(),
                                 status);
    std::string date;
    if (U_SUCCESS(status)) {
        icu::UnicodeString text;
        format.format(clock_.now() * 1000.0, text);
        text.toUTF8String(date);
    }
    return QStringLiteral("Quorvel export ") + QString::fromStdString(date) +
           QStringLiteral(".quorvel");
}

void StowboxTransfer::runExport(Completion completion) {
    FilePicker::SaveRequest request;
    request.message = QStringLiteral(
        "Choose what to share. Expiring secrets and file references are never included.");
    request.proposedName = proposedFileName();
    request.nameFilters = {QStringLiteral("Quorvel export (*.quorvel)")};
    request.defaultSuffix = QStringLiteral("quorvel");
    request.choiceLabel = QStringLiteral("Include:");
    request.choices = {QStringLiteral("Snippets and pinboards"),
                       QStringLiteral("Everything, including history")};
    request.initialChoice = 0;
    picker_.askForSave(request, [this, completion = std::move(completion)](
                                    std::optional<FilePicker::SaveAnswer> answer) {
        if (!answer || answer->path.isEmpty()) return;
        const auto scope = answer->choice == 1 ? StowboxArchive::Scope::everything
                                               : StowboxArchive::Scope::snippetsAndPinboards;
        const fs::path destination = answer->path.toStdString();
        background_.execute([this, scope, destination, completion] {
            const QString line = QString::fromStdString(exportArchive(scope, destination));
            main_.execute([completion, line] { completion(line); });
        });
    });
}

void StowboxTransfer::runImport(Completion completion) {
    FilePicker::OpenRequest request;
    request.message = QStringLiteral(
        "Choose a Quorvel export (.quorvel or .zip). Items you already have are skipped.");
    request.nameFilters = {QStringLiteral("Quorvel export (*.quorvel *.zip)")};
    picker_.askForOpen(request,
                       [this, completion = std::move(completion)](std::optional<QString> path) {
                           if (!path || path->isEmpty()) return;
                           const fs::path file = path->toStdString();
                           background_.execute([this, file, completion] {
                               const QString line = QString::fromStdString(importArchive(file));
                               main_.execute([completion, line] { completion(line); });
                           });
                       });
}

std::string StowboxTransfer::exportArchive(StowboxArchive::Scope scope,
                                           const fs::path& destination) {
    const auto failed = [](const std::string& description) {
        base::logf("export failed: {}", description);
        return "Export failed: " + description;
    };
    RunFolder folder(runFolder("quorvel-export-"));
    if (auto made = core::zip::makePrivateDirectories(folder.path()); !made)
        return failed(made.error().message);

    const auto exported = StowboxArchive::exportArchive(store_, scope, folder.path(), clock_);
    if (!exported) return failed(exported.error().description());
    const StowboxArchive::ExportSummary& summary = exported.value();

    // Packed beside the destination, under a hidden name, then moved over it in one step.
    const fs::path partial =
        destination.parent_path() / (".quorvel-export-" + base::newUuid() + ".part");
    if (auto packed = core::zip::pack(folder.path(), partial); !packed) {
        removeQuietly(partial);
        return failed(kPackagingFailed + packed.error().message);
    }
    std::error_code renameError;
    fs::rename(partial, destination, renameError);
    if (renameError) {
        removeQuietly(partial);
        return failed(renameError.message());
    }
    base::logf("exported {} clips, {} pinboards, {} images to {}", summary.clips, summary.folders,
               summary.images, destination.string());
    return "Exported " + std::to_string(summary.clips) + " clips and " +
           std::to_string(summary.folders) + " pinboards";
}

std::string StowboxTransfer::importArchive(const fs::path& file) {
    const auto failed = [](const std::string& description) {
        base::logf("import failed: {}", description);
        return "Import failed: " + description;
    };
    RunFolder folder(runFolder("quorvel-import-"));
    if (auto error = unzip(file, folder.path())) return failed(*error);
    const std::optional<fs::path> root = archiveRoot(folder.path());
    if (!root) return failed(StowboxArchive::ArchiveError::notAnArchive().description());

    const auto imported = StowboxArchive::importArchive(*root, store_, clock_);
    if (!imported) return failed(imported.error().description());
    const StowboxArchive::ImportSummary& summary = imported.value();
    base::logf(
        "imported {} clips ({} already present), {} pinboards, {} images, {} records skipped",
        summary.clipsAdded, summary.clipsSkipped, summary.foldersAdded, summary.imagesCopied,
        summary.recordsSkipped);
    // Records left out are said, so an import never looks more complete than it was.
    const std::string skipped =
        summary.recordsSkipped == 0
            ? std::string()
            : " \u00b7 " + std::to_string(summary.recordsSkipped) + " unreadable records skipped";
    if (summary.clipsAdded != 0 || summary.foldersAdded != 0)
        return "Imported " + std::to_string(summary.clipsAdded) + " clips and " +
               std::to_string(summary.foldersAdded) + " pinboards" + skipped;
    if (summary.clipsSkipped >= 1)
        return "Nothing new \u2014 you already have all " + std::to_string(summary.clipsSkipped) +
               " clips" + skipped;
    return "No clips found in that export" + skipped;
}

std::optional<fs::path> StowboxTransfer::archiveRoot(const fs::path& folder) {
    const std::string manifest(StowboxArchive::manifestFileName);
    std::error_code error;
    if (fs::exists(folder / manifest, error)) return folder;

    std::vector<fs::path> directories;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code statusError;
        // A link is never taken for a folder: it could lead anywhere.
        if (fs::is_directory(it->symlink_status(statusError)) && !statusError)
            directories.push_back(it->path());
    }
    std::sort(directories.begin(), directories.end());
    for (const fs::path& directory : directories) {
        if (fs::exists(directory / manifest, error)) return directory;
    }
    return std::nullopt;
}

std::optional<std::string> StowboxTransfer::unzip(const fs::path& zipFile, const fs::path& folder) {
    if (auto made = core::zip::makePrivateDirectories(folder); !made) return made.error().message;
    if (auto unpacked = core::zip::unpack(zipFile, folder); !unpacked)
        return kPackagingFailed + unpacked.error().message;
    return std::nullopt;
}

}  // namespace app
