#pragma once
// The palette's fixed texts and the pure rules its views follow: the hint bar and how much of
// it fits, the empty strip's title and subtitle, the cheat sheet's rows, the card menu's items
// per card, what a card shows (layout, host, size figure, trailing slot, colour code), and what
// a dragged card carries. Texts show this desktop's keys: Ctrl where the layouts were drawn
// with Command, Alt for Option, Shift, Super in global keys, Backspace for the deleting key.
//
// Values and free functions; no Qt widgets, any thread (ICU for character counts).

#include <optional>
#include <string>
#include <vector>

#include "app/palette/PickerFilter.h"
#include "core/ClipItem.h"

namespace app::palettetexts {

// ---- Hint bar --------------------------------------------------------------------------------
const std::vector<std::string>& hints();
// How many hints, from the first, fit `available` when laid out with `spacing` between them:
// whole texts only, in order, never a cut one.
int hintsThatFit(const std::vector<double>& widths, double available, double spacing);

inline constexpr const char* kCapturePaused = "capture paused";
inline constexpr const char* kFilterShortcut = "Ctrl+F";
inline constexpr const char* kSearchPlaceholder = "Search text, #tags, apps…";
inline constexpr const char* kExplorerPlaceholder = "Filter pinboards & tags…  (/ or # to scope)";
inline constexpr const char* kExplorerEmpty = "No pinboards or tags yet";

// ---- Empty strip -----------------------------------------------------------------------------
std::string emptyTitle(const std::string& searchText, std::optional<ContentType> typeFilter,
                       const PickerFilter& filter);
std::string emptySubtitle(const std::string& searchText, const PickerFilter& filter);
// "Text", "Links", "Images", "GIFs", "Screenshots", "Files".
std::string contentTypeLabel(ContentType type);
const char* contentTypeSymbol(ContentType type);

// ---- Cheat sheet -----------------------------------------------------------------------------
struct Shortcut {
    std::string keys;
    std::string desc;
};
const std::vector<Shortcut>& shortcuts();

// ---- Card menu -------------------------------------------------------------------------------
enum class MenuAction { paste, copy, edit, open, stack, pin, organize, remove, divider };
struct MenuItem {
    MenuAction action;
    std::string title;
    bool destructive = false;
    bool operator==(const MenuItem&) const = default;
};
std::vector<MenuItem> menuItems(const core::ClipItem& item, bool onStack);

// ---- Cards -----------------------------------------------------------------------------------
enum class CardLayout { emoji, thumbnail, swatch, files, link, text };
// `thumbnailLoads`: whether the clip's image loads (an image clip with a readable file).
CardLayout cardLayout(const core::ClipItem& item, bool thumbnailLoads);
bool isLinkClip(const core::ClipItem& item);
// The link's host without "www.", or "Link".
std::string linkHost(const std::string& text);
// The file names of a file clip (the last path component of each non-empty line), at most 5.
std::vector<std::string> fileNames(const std::string& text);
int nonEmptyLines(const std::string& text);
// "%lld file(s)", the image size or "Image", "%lld characters" (grapheme clusters).
std::string sizeFigure(const core::ClipItem& item,
                       const std::optional<std::pair<int, int>>& pixels);
// A colour code "#abc" or "#a1b2c3" (blanks around allowed) as 0xRRGGBB.
std::optional<unsigned> parseHex(const std::string& code);
// What sits at the header's right end.
enum class TrailingSlot { checkmark, appIcon, shortcut, none };
TrailingSlot trailingSlot(bool multiSelected, bool hasIcon, int index);
// "Ctrl+1" to "Ctrl+9".
std::string cardShortcut(int index);
// A card shows the relative age only for stored clips.
inline bool showsAge(const core::ClipItem& item) {
    return item.id >= 1;
}

// ---- Drag ------------------------------------------------------------------------------------
// The file a dragged card carries when it is readable (the first file of a file clip, the image
// of an image clip), else none: the card then carries its text.
std::optional<std::string> dragFile(const core::ClipItem& item);

}  // namespace app::palettetexts
