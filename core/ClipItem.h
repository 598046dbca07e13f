#pragma once
// The value types in which the core hands clips and pinboards to the rest of the program:
// ClipKind (what a clip holds), ClipItem (one stored clip, history entry or snippet) and
// ClipFolder (one pinboard). Plain values: copies are independent, and changing a copy never
// changes the store. Safe to copy between threads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"

namespace core {

// Points in time: seconds since 1970-01-01T00:00:00Z, as stored in the database.
using Time = double;

enum class ClipKind { text, image, ocr, file };

// The stored raw value: "text", "image", "ocr", "file".
std::string_view rawValue(ClipKind kind);
// Exact, case-sensitive match of the four raw values; anything else is none.
std::optional<ClipKind> clipKindFromRaw(std::string_view raw);

struct ClipItem {
    int64_t id = 0;
    ClipKind kind = ClipKind::text;
    std::string text;
    Time createdAt = 0;
    std::optional<std::string> sourceApp;
    bool pinned = false;
    std::optional<std::string> imagePath;
    std::optional<std::string> name;  // set (even empty) means the clip is a snippet
    std::optional<std::string> keyword;
    std::optional<int64_t> folderId;
    std::optional<Time> expiresAt;
    std::vector<std::string> tags;
    std::string uuid;
    Time modifiedAt = base::kDistantPast;
    bool deleted = false;
    std::optional<std::string> sourceBundleId;

    bool isSnippet() const { return name.has_value(); }
    // The display text: file names for file clips, "🖼 Image" for an image without text,
    // otherwise the text trimmed of white space and line breaks at both ends.
    std::string preview() const;
    // The trimmed text when it is a colour code "#rgb" or "#rrggbb", else none.
    std::optional<std::string> hexColor() const;

    // All sixteen fields; texts under canonical equivalence, times exactly.
    bool operator==(const ClipItem& other) const;
};

struct ClipFolder {
    int64_t id = 0;
    std::string name;  // this level only
    std::optional<int64_t> parentId;
    std::string uuid;
    std::optional<std::string> color;  // a named colour; none means automatic

    bool operator==(const ClipFolder&) const = default;
};

// Hash over id, name, presence and value of parentId, uuid, presence and value of color.
struct ClipFolderHash {
    std::size_t operator()(const ClipFolder& folder) const;
};

}  // namespace core
