#pragma once
// The palette's two filters: ContentType (what kind of content the cards are narrowed to) and
// PickerFilter (the scope the cards come from: the history, the snippets, the paste stack, the
// emoji library, one pinboard, tag, kind or source app), with the label, the stable key and the
// colour that the chips and the recent-scope list use.
//
// Values (copyable, compared field by field: a pinboard scope compares the whole pinboard record
// and its path). color() reads the card styling's pinboard list; main thread only for it.

#include <array>
#include <string>

#include "app/kit/Theme.h"
#include "core/ClipItem.h"

namespace app {

enum class ContentType { text, link, image, gif, screenshot, file };

inline constexpr std::array<ContentType, 6> kAllContentTypes = {
    ContentType::text, ContentType::link,       ContentType::image,
    ContentType::gif,  ContentType::screenshot, ContentType::file};

class PickerFilter {
public:
    enum class Case { folder, tag, kind, app, clipboard, snippets, stack, emoji };

    // The history scope.
    PickerFilter() = default;

    static PickerFilter folder(core::ClipFolder folder, std::string path);
    static PickerFilter tag(std::string name);
    static PickerFilter kind(core::ClipKind kind);
    static PickerFilter app(std::string name);
    static PickerFilter clipboard() { return PickerFilter(Case::clipboard); }
    static PickerFilter snippets() { return PickerFilter(Case::snippets); }
    static PickerFilter stack() { return PickerFilter(Case::stack); }
    static PickerFilter emoji() { return PickerFilter(Case::emoji); }

    Case which() const { return case_; }
    // The pinboard and its path of a folder scope (empty otherwise).
    const core::ClipFolder& folderValue() const { return folder_; }
    const std::string& path() const { return text_; }
    // The tag name of a tag scope, the application name of an app scope.
    const std::string& name() const { return text_; }
    core::ClipKind kindValue() const { return kind_; }

    // The chip text.
    std::string label() const;
    // "folder:<id>", "tag:<name>", "kind:<raw>", "app:<name>", "clipboard", "snippets",
    // "stack", "emoji": what the recent-scope list stores and reloads match on.
    std::string key() const;
    kit::Color color() const;

    bool operator==(const PickerFilter&) const = default;

private:
    explicit PickerFilter(Case c) : case_(c) {}

    Case case_ = Case::clipboard;
    core::ClipFolder folder_;
    std::string text_;
    core::ClipKind kind_ = core::ClipKind::text;
};

// "Text", "Images", "Screen OCR", "Files".
std::string kindLabel(core::ClipKind kind);

}  // namespace app
