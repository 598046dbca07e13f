// The archive's constants, records and manifest encoding and decoding. Export and import
// live in StowboxArchiveExchange.cpp.
#include "core/StowboxArchive.h"

#include <initializer_list>
#include <limits>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/Files.h"

namespace core {

namespace fs = std::filesystem;
using nlohmann::json;

std::string_view StowboxArchive::rawValue(Scope scope) {
    switch (scope) {
        case Scope::snippetsAndPinboards:
            return "snippetsAndPinboards";
        case Scope::everything:
            return "everything";
    }
    return "snippetsAndPinboards";
}

std::optional<StowboxArchive::Scope> StowboxArchive::scopeFromRaw(std::string_view raw) {
    for (Scope scope : allScopes)
        if (rawValue(scope) == raw) return scope;
    return std::nullopt;
}

std::string StowboxArchive::ArchiveError::description() const {
    switch (kind) {
        case Kind::unsupportedVersion:
            return "This export was made by a newer Quorvel (format " + std::to_string(version) +
                   "). Update the app to import it.";
        case Kind::notAnArchive:
            return "This file is not a Quorvel export.";
        case Kind::io:
            return detail;
    }
    return {};
}

namespace {

void putOptional(json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

// Thrown inside decoding only, and caught there: one violation rejects the whole file.
struct Violation {};

const json& member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw Violation{};
    return *found;
}

std::string requiredString(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_string()) throw Violation{};
    return value.get<std::string>();
}

double requiredNumber(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_number()) throw Violation{};
    return value.get<double>();
}

bool requiredBool(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_boolean()) throw Violation{};
    return value.get<bool>();
}

int64_t requiredInteger(const json& object, const char* key) {
    const json& value = member(object, key);
    if (value.is_number_unsigned()) {
        // get<int64_t> would wrap a value above the signed range.
        const auto u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) throw Violation{};
        return static_cast<int64_t>(u);
    }
    if (!value.is_number_integer()) throw Violation{};
    return value.get<int64_t>();
}

std::optional<std::string> optionalString(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw Violation{};
    return found->get<std::string>();
}

const json& requiredObjectList(const json& object, const char* key) {
    const json& value = member(object, key);
    if (!value.is_array()) throw Violation{};
    for (const json& element : value)
        if (!element.is_object()) throw Violation{};
    return value;
}

StowboxArchive::Folder decodeFolder(const json& object) {
    StowboxArchive::Folder folder;
    folder.uuid = requiredString(object, "uuid");
    folder.name = requiredString(object, "name");
    folder.parentUuid = optionalString(object, "parentUuid");
    folder.color = optionalString(object, "color");
    return folder;
}

StowboxArchive::Clip decodeClip(const json& object) {
    StowboxArchive::Clip clip;
    clip.uuid = requiredString(object, "uuid");
    clip.kind = requiredString(object, "kind");
    clip.text = requiredString(object, "text");
    clip.createdAt = requiredNumber(object, "createdAt");
    clip.sourceApp = optionalString(object, "sourceApp");
    clip.sourceBundleId = optionalString(object, "sourceBundleId");
    clip.pinned = requiredBool(object, "pinned");
    clip.name = optionalString(object, "name");
    clip.keyword = optionalString(object, "keyword");
    clip.folderUuid = optionalString(object, "folderUuid");
    const json& tags = member(object, "tags");
    if (!tags.is_array()) throw Violation{};
    clip.tags.reserve(tags.size());
    for (const json& tag : tags) {
        if (!tag.is_string()) throw Violation{};
        clip.tags.push_back(tag.get<std::string>());
    }
    clip.image = optionalString(object, "image");
    return clip;
}

// Counts the values of a JSON text (every object and array start and end, key and scalar)
// without building anything, and stops the parse past `limit` of them or at a syntax error.
class ValueCounter final : public nlohmann::json_sax<json> {
public:
    explicit ValueCounter(std::size_t limit) : limit_(limit) {}

    bool null() override { return counted(); }
    bool boolean(bool) override { return counted(); }
    bool number_integer(number_integer_t) override { return counted(); }
    bool number_unsigned(number_unsigned_t) override { return counted(); }
    bool number_float(number_float_t, const string_t&) override { return counted(); }
    bool string(string_t&) override { return counted(); }
    bool binary(binary_t&) override { return counted(); }
    bool start_object(std::size_t) override { return counted(); }
    bool key(string_t&) override { return counted(); }
    bool end_object() override { return counted(); }
    bool start_array(std::size_t) override { return counted(); }
    bool end_array() override { return counted(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    bool counted() { return ++values_ <= limit_; }

    std::size_t limit_;
    std::size_t values_ = 0;
};

}  // namespace

std::string StowboxArchive::encodeManifest(const Manifest& manifest) {
    // nlohmann's default object is a std::map, so every object comes out with sorted keys.
    json folders = json::array();
    for (const Folder& folder : manifest.folders) {
        json object = {{"uuid", folder.uuid}, {"name", folder.name}};
        putOptional(object, "parentUuid", folder.parentUuid);
        putOptional(object, "color", folder.color);
        folders.push_back(std::move(object));
    }
    json clips = json::array();
    for (const Clip& clip : manifest.clips) {
        json object = {{"uuid", clip.uuid},           {"kind", clip.kind},     {"text", clip.text},
                       {"createdAt", clip.createdAt}, {"pinned", clip.pinned}, {"tags", clip.tags}};
        putOptional(object, "sourceApp", clip.sourceApp);
        putOptional(object, "sourceBundleId", clip.sourceBundleId);
        putOptional(object, "name", clip.name);
        putOptional(object, "keyword", clip.keyword);
        putOptional(object, "folderUuid", clip.folderUuid);
        putOptional(object, "image", clip.image);
        clips.push_back(std::move(object));
    }
    const json root = {{"format", manifest.format},         {"version", manifest.version},
                       {"exportedAt", manifest.exportedAt}, {"scope", manifest.scope},
                       {"folders", std::move(folders)},     {"clips", std::move(clips)}};
    std::string text = root.dump(2, ' ', false, json::error_handler_t::replace);
    // Escape "/" as "\/", as archives have always been written; JSON's structure never holds
    // a slash outside a string, so every slash of the output is inside one.
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    escaped += '\n';
    return escaped;
}

std::size_t StowboxArchive::valueCount(const Manifest& manifest) {
    const auto keyAndValue = [](bool present) -> std::size_t { return present ? 2 : 0; };
    // The root: its start and end, four scalar members, and the two lists' keys, starts and ends.
    std::size_t count = 2 + 4 * 2 + 2 * 3;
    for (const Folder& folder : manifest.folders)
        count += 2 + 2 * 2 + keyAndValue(folder.parentUuid.has_value()) +
                 keyAndValue(folder.color.has_value());
    for (const Clip& clip : manifest.clips) {
        // Start and end, five required scalars, and the tags' key, start, end and strings.
        count += 2 + 5 * 2 + 3 + clip.tags.size();
        for (const auto* optional : {&clip.sourceApp, &clip.sourceBundleId, &clip.name,
                                     &clip.keyword, &clip.folderUuid, &clip.image})
            count += keyAndValue(optional->has_value());
    }
    return count;
}

StowboxArchive::Result<StowboxArchive::Manifest> StowboxArchive::decodeManifest(
    std::string_view text, std::size_t maxValues) {
    // A first pass only counts; the tree is built once the count is known to be within bounds.
    ValueCounter counter(maxValues);
    if (!json::sax_parse(text.begin(), text.end(), &counter)) return ArchiveError::notAnArchive();
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return ArchiveError::notAnArchive();
    Manifest manifest;
    try {
        manifest.format = requiredString(root, "format");
        manifest.version = requiredInteger(root, "version");
        manifest.exportedAt = requiredNumber(root, "exportedAt");
        manifest.scope = requiredString(root, "scope");
        const json& folders = requiredObjectList(root, "folders");
        manifest.folders.reserve(folders.size());
        for (const json& folder : folders) manifest.folders.push_back(decodeFolder(folder));
        const json& clips = requiredObjectList(root, "clips");
        manifest.clips.reserve(clips.size());
        for (const json& clip : clips) manifest.clips.push_back(decodeClip(clip));
    } catch (const Violation&) {
        return ArchiveError::notAnArchive();
    }
    if (manifest.format != formatName) return ArchiveError::notAnArchive();
    if (manifest.version > formatVersion) return ArchiveError::unsupportedVersion(manifest.version);
    return manifest;
}

StowboxArchive::Result<StowboxArchive::Manifest> StowboxArchive::readManifest(
    const fs::path& folder) {
    // Whatever keeps the manifest from being read (missing, not a regular file, too large, a
    // read error) makes the folder no archive.
    const auto bytes = base::readFileCapped(folder / manifestFileName, maxManifestBytes);
    if (!bytes) return ArchiveError::notAnArchive();
    return decodeManifest(bytes.value());
}

}  // namespace core
