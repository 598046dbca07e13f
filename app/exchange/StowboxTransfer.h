#pragma once
// StowboxTransfer: the application's side of the stowbox archive. It asks for a file with a
// save or open panel, packs or unpacks the zip in a private temporary folder, runs the archive
// export or import against the store on a background executor, and hands one line of result
// text to a completion on the main executor. The settings form shows that line in the HUD.
//
// An identity holding references to its collaborators, which must outlive it and every run it
// starts; shared() is the application's instance, built over the store, the file panels, a
// background pool and the main executor and installed by the composition root. runExport and
// runImport are called on the main thread; exportArchive and importArchive run on the calling
// thread and may overlap, each run keeping to its own uuid-named temporary folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "base/Clock.h"
#include "base/Executor.h"
#include "core/StowboxArchive.h"

namespace core {
class ClipStore;
}

namespace app {

class FilePicker;

class StowboxTransfer {
public:
    using Completion = std::function<void(const QString& line)>;

    // `temporaryRoot` is where the private run folders go; empty means the system's
    // temporary directory ($TMPDIR, else /tmp).
    StowboxTransfer(core::ClipStore& store, FilePicker& picker, base::Executor& background,
                    base::Executor& main, const base::Clock& clock = base::Clock::system(),
                    std::filesystem::path temporaryRoot = {});
    StowboxTransfer(const StowboxTransfer&) = delete;
    StowboxTransfer& operator=(const StowboxTransfer&) = delete;

    // The installed instance; asking before installation ends the process with a message.
    static StowboxTransfer& shared();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(StowboxTransfer* transfer);

    // Shows the save panel with the scope choice. A confirmed file is exported on the
    // background executor and `completion` runs once on the main executor with the result
    // line; a cancelled panel calls nothing.
    void runExport(Completion completion);
    // The same with the open panel and the import.
    void runImport(Completion completion);

    // Exports into a temporary folder and zips it to `destination`. The zip is written beside
    // the destination and moved over it only once complete, so a failed export leaves an
    // existing file as it was. Returns the result line; never fails otherwise.
    std::string exportArchive(core::StowboxArchive::Scope scope,
                              const std::filesystem::path& destination);
    // Unzips `file` into a temporary folder, finds the archive root and imports it.
    std::string importArchive(const std::filesystem::path& file);

    // The folder that holds "manifest.json": `folder` itself, else the first of its direct,
    // not hidden, sub-folders (by name) that holds one. Only one level down is searched.
    static std::optional<std::filesystem::path> archiveRoot(const std::filesystem::path& folder);
    // Creates `folder` privately and unpacks the zip into it; the error's text on failure.
    static std::optional<std::string> unzip(const std::filesystem::path& zipFile,
                                            const std::filesystem::path& folder);

    // "Quorvel export " + today's date as yyyy-MM-dd in the user's locale + ".quorvel".
    QString proposedFileName() const;

private:
    std::filesystem::path runFolder(const char* prefix) const;

    core::ClipStore& store_;
    FilePicker& picker_;
    base::Executor& background_;
    base::Executor& main_;
    const base::Clock& clock_;
    std::filesystem::path temporaryRoot_;
};

}  // namespace app
