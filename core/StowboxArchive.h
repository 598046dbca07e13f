#pragma once
// StowboxArchive: the archive through which clips, snippets and pinboards leave one stowbox and
// enter another outside sync. An archive is a folder (zipped by the app for transfer) holding
// "manifest.json" and the folder "images" with the image files of the exported clips.
//
// A namespace of constants, value records and three operations on an unpacked archive folder:
// exportArchive writes one, readManifest checks one, importArchive merges one into a store
// ("export" is a C++ keyword, hence the longer names). Packing and unpacking the zip belong to
// the app. The operations run on any thread; they reach the store only through its own
// operations, which serialize themselves. The records are plain values (copyable, comparable).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/Result.h"
#include "core/ClipItem.h"

namespace core {

class ClipStore;

struct StowboxArchive {
    StowboxArchive() = delete;

    static constexpr std::string_view formatName = "quorvel-export";
    static constexpr int64_t formatVersion = 1;
    static constexpr std::string_view manifestFileName = "manifest.json";
    static constexpr std::string_view imagesDirectoryName = "images";
    // A manifest file above this size is not read (it would be held in memory whole); export
    // refuses to write one, so that it never reports success for an archive no import takes.
    static constexpr std::uintmax_t maxManifestBytes = 256ull * 1024 * 1024;
    // The most JSON values (every object and array start and end, key and scalar) a manifest
    // may hold. The decoded tree costs tens of bytes per value, so a small zip holding a dense
    // manifest ("{},{},...") would otherwise take many times its size in memory. Ten million
    // leave room for several hundred thousand clips; export refuses a manifest above it too.
    static constexpr std::size_t maxManifestValues = 10'000'000;

    enum class Scope { snippetsAndPinboards, everything };
    static constexpr std::array<Scope, 2> allScopes = {Scope::snippetsAndPinboards,
                                                       Scope::everything};
    static std::string_view rawValue(Scope scope);
    // Exact match of one of the two raw values; anything else is none.
    static std::optional<Scope> scopeFromRaw(std::string_view raw);

    // One pinboard: its own name (one level) and the uuid of its parent record.
    struct Folder {
        std::string uuid;
        std::string name;
        std::optional<std::string> parentUuid;
        std::optional<std::string> color;
        bool operator==(const Folder&) const = default;
    };

    // One clip or snippet. `image` is relative to the manifest's folder, "/"-separated.
    struct Clip {
        std::string uuid;
        std::string kind;
        std::string text;
        double createdAt = 0;
        std::optional<std::string> sourceApp;
        std::optional<std::string> sourceBundleId;
        bool pinned = false;
        std::optional<std::string> name;
        std::optional<std::string> keyword;
        std::optional<std::string> folderUuid;
        std::vector<std::string> tags;
        std::optional<std::string> image;
        bool operator==(const Clip&) const = default;
    };

    struct Manifest {
        std::string format;
        int64_t version = 0;
        double exportedAt = 0;
        std::string scope;
        std::vector<Folder> folders;
        std::vector<Clip> clips;
        bool operator==(const Manifest&) const = default;
    };

    struct ExportSummary {
        int clips = 0;
        int folders = 0;
        int images = 0;
        bool operator==(const ExportSummary&) const = default;
    };

    struct ImportSummary {
        int clipsAdded = 0;
        int clipsSkipped = 0;
        int foldersAdded = 0;
        int imagesCopied = 0;
        // Records the store cannot hold (no uuid, an unknown kind, a file reference), left out.
        int recordsSkipped = 0;
        bool operator==(const ImportSummary&) const = default;
    };

    // The format's own two errors, plus `io` for a file-system or encoder failure of an
    // export, which carries that failure's description. The shared code says which of them
    // trying again could cure (io) and which not (invalidArgument); the kind is the detail.
    struct ArchiveError : base::Error {
        enum class Kind { unsupportedVersion, notAnArchive, io };
        Kind kind = Kind::notAnArchive;
        int64_t version = 0;  // unsupportedVersion only
        std::string detail;   // io only

        static ArchiveError notAnArchive() {
            return {{base::ErrorCode::invalidArgument, "manifest: not an archive"},
                    Kind::notAnArchive,
                    0,
                    {}};
        }
        static ArchiveError unsupportedVersion(int64_t version) {
            return {{base::ErrorCode::invalidArgument,
                     "manifest: format version " + std::to_string(version)},
                    Kind::unsupportedVersion,
                    version,
                    {}};
        }
        static ArchiveError io(std::string detail) {
            base::Error shared{base::ErrorCode::io, "export: " + detail};
            return {std::move(shared), Kind::io, 0, std::move(detail)};
        }
        // The text shown to the user.
        std::string description() const;
        bool operator==(const ArchiveError&) const = default;
    };

    // A value or the error that stopped the operation.
    template <typename T>
    using Result = base::Result<T, ArchiveError>;

    // Pretty-printed JSON with the keys of every object in ascending order; optionals that are
    // none are left out, never written as null. Ill-formed UTF-8 in a text becomes U+FFFD.
    static std::string encodeManifest(const Manifest& manifest);
    // The strict reading rules: every required key with its JSON type, optionals missing or
    // null, unknown keys ignored; any violation, a `format` other than formatName or a
    // `version` outside 64 bits is notAnArchive; a version of 2 or more is unsupportedVersion.
    // Past `maxValues` JSON values the text is notAnArchive without being decoded further.
    static Result<Manifest> decodeManifest(std::string_view json,
                                           std::size_t maxValues = maxManifestValues);
    // The number of JSON values encodeManifest writes for `manifest`, as decodeManifest counts.
    static std::size_t valueCount(const Manifest& manifest);

    // Writes "manifest.json" and "images" into `folder` (created with missing parents) from
    // the store's live clips and pinboards. Never exports a clip with an expiry, a file clip
    // or a clip without uuid. Only reads the store.
    static Result<ExportSummary> exportArchive(ClipStore& store, Scope scope,
                                               const std::filesystem::path& folder,
                                               const base::Clock& clock = base::Clock::system());
    // Reads and checks "manifest.json" in `folder`. Changes nothing.
    static Result<Manifest> readManifest(const std::filesystem::path& folder);
    // Merges the archive in `folder` into the store: pinboards first (nested under their
    // parents whatever the manifest's order), then the clips whose uuids the store has never
    // held. Fails only on the manifest checks, before anything is written.
    static Result<ImportSummary> importArchive(const std::filesystem::path& folder,
                                               ClipStore& store,
                                               const base::Clock& clock = base::Clock::system());
};

}  // namespace core
