#include "core/ClipItem.h"

#include <functional>

#include "base/Regex.h"
#include "base/Text.h"

namespace core {

std::string_view rawValue(ClipKind kind) {
    switch (kind) {
        case ClipKind::text:
            return "text";
        case ClipKind::image:
            return "image";
        case ClipKind::ocr:
            return "ocr";
        case ClipKind::file:
            return "file";
    }
    return "text";
}

std::optional<ClipKind> clipKindFromRaw(std::string_view raw) {
    for (ClipKind kind : {ClipKind::text, ClipKind::image, ClipKind::ocr, ClipKind::file}) {
        if (raw == rawValue(kind)) return kind;
    }
    return std::nullopt;
}

namespace {

// The last path component; a trailing "/" is ignored first so that a folder path gives the
// folder's name.
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

bool equalOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || base::text::canonicallyEqual(*a, *b);
}

}  // namespace

std::string ClipItem::preview() const {
    if (kind == ClipKind::file) {
        std::string result;
        std::string_view rest = text;
        while (!rest.empty()) {
            const auto lf = rest.find('\n');
            const std::string_view piece = rest.substr(0, lf);
            rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
            if (piece.empty()) continue;
            if (!result.empty()) result += '\n';
            result += lastComponent(piece);
        }
        return result;
    }
    if (kind == ClipKind::image && text.empty()) return "\U0001F5BC Image";
    return base::text::trimWhitespace(text);
}

std::optional<std::string> ClipItem::hexColor() const {
    static const base::Regex pattern("^#(?:[0-9a-fA-F]{6}|[0-9a-fA-F]{3})$");
    std::string trimmed = base::text::trimWhitespace(text);
    if (pattern.fullMatch(trimmed)) return trimmed;
    return std::nullopt;
}

bool ClipItem::operator==(const ClipItem& o) const {
    if (tags.size() != o.tags.size()) return false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!base::text::canonicallyEqual(tags[i], o.tags[i])) return false;
    }
    return id == o.id && kind == o.kind && base::text::canonicallyEqual(text, o.text) &&
           createdAt == o.createdAt && equalOptionalText(sourceApp, o.sourceApp) &&
           pinned == o.pinned && equalOptionalText(imagePath, o.imagePath) &&
           equalOptionalText(name, o.name) && equalOptionalText(keyword, o.keyword) &&
           folderId == o.folderId && expiresAt == o.expiresAt &&
           base::text::canonicallyEqual(uuid, o.uuid) && modifiedAt == o.modifiedAt &&
           deleted == o.deleted && equalOptionalText(sourceBundleId, o.sourceBundleId);
}

std::size_t ClipFolderHash::operator()(const ClipFolder& f) const {
    std::size_t h = 0;
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<int64_t>{}(f.id));
    mix(std::hash<std::string>{}(f.name));
    mix(f.parentId.has_value());
    if (f.parentId) mix(std::hash<int64_t>{}(*f.parentId));
    mix(std::hash<std::string>{}(f.uuid));
    mix(f.color.has_value());
    if (f.color) mix(std::hash<std::string>{}(*f.color));
    return h;
}

}  // namespace core
