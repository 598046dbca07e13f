#include "app/palette/PaletteTexts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QUrl>

#include "base/Text.h"

namespace app::palettetexts {

const std::vector<std::string>& hints() {
    static const std::vector<std::string> texts = {
        "click copy · ↩ paste",
        "Ctrl/Shift-click multi-select",
        "Ctrl+M recent · Ctrl+L links · Ctrl+I images · Ctrl+G gifs · Ctrl+S shots",
        "Ctrl+←→ scopes · Ctrl+E emoji",
        "Ctrl+T tag · Ctrl+P file · Ctrl+J pause",
        "Ctrl+F filters",
        "Ctrl+Y preview",
        "Ctrl+Z undo",
        "Alt+Super+V stack",
        "esc back",
        "Ctrl+/ shortcuts",
        "drag out · right-click more",
    };
    return texts;
}

int hintsThatFit(const std::vector<double>& widths, double available, double spacing) {
    double used = 0;
    int count = 0;
    for (double width : widths) {
        const double next = used + (count > 0 ? spacing : 0) + width;
        if (next > available) break;
        used = next;
        ++count;
    }
    return count;
}

std::string contentTypeLabel(ContentType type) {
    switch (type) {
        case ContentType::text:
            return "Text";
        case ContentType::link:
            return "Links";
        case ContentType::image:
            return "Images";
        case ContentType::gif:
            return "GIFs";
        case ContentType::screenshot:
            return "Screenshots";
        case ContentType::file:
            return "Files";
    }
    return "Text";
}

const char* contentTypeSymbol(ContentType type) {
    switch (type) {
        case ContentType::text:
            return "text.alignleft";
        case ContentType::link:
            return "link";
        case ContentType::image:
            return "photo";
        case ContentType::gif:
            return "square.stack.3d.forward.dottedline";
        case ContentType::screenshot:
            return "camera.viewfinder";
        case ContentType::file:
            return "doc";
    }
    return "doc";
}

std::string emptyTitle(const std::string& searchText, std::optional<ContentType> typeFilter,
                       const PickerFilter& filter) {
    if (!searchText.empty()) return "No matches for “" + searchText + "”";
    if (typeFilter) {
        std::string label = contentTypeLabel(*typeFilter);
        std::transform(label.begin(), label.end(), label.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return "No " + label + " here";
    }
    switch (filter.which()) {
        case PickerFilter::Case::folder:
            return "Nothing filed in " + filter.path();
        case PickerFilter::Case::tag:
            return "Nothing tagged #" + filter.name();
        case PickerFilter::Case::kind:
            return "No items of this type";
        case PickerFilter::Case::app:
            return "Nothing copied from " + filter.name();
        case PickerFilter::Case::clipboard:
            return "Your stowbox is empty";
        case PickerFilter::Case::snippets:
            return "No snippets yet";
        case PickerFilter::Case::stack:
            return "Paste stack is empty";
        case PickerFilter::Case::emoji:
            return "No emoji match";
    }
    return "Your stowbox is empty";
}

std::string emptySubtitle(const std::string& searchText, const PickerFilter& filter) {
    if (!searchText.empty()) return "Search covers clip text, #tags, and source apps.";
    switch (filter.which()) {
        case PickerFilter::Case::clipboard:
            return "Copy something, or press Shift+Super+2 to snip text on screen.";
        case PickerFilter::Case::snippets:
            return "Right-click a clip → “Save as Snippet…”.";
        case PickerFilter::Case::stack:
            return "Right-click a clip → “Add to Paste Stack”.";
        default:
            return "Right-click a clip → “Tags & Pinboard…” to organize.";
    }
}

const std::vector<Shortcut>& shortcuts() {
    static const std::vector<Shortcut> rows = {
        {"↩", "Paste into the app you came from"},
        {"click", "Copy to clipboard"},
        {"Alt+↩", "Copy without pasting"},
        {"Ctrl+1–9", "Quick-paste the Nth card"},
        {"← →", "Move selection"},
        {"Ctrl+← →  ·  ⇥", "Cycle scope chips"},
        {"Alt+← →", "Cycle type filters"},
        {"Ctrl+M", "Most recent (clear all filters)"},
        {"Ctrl+L", "Links only"},
        {"Ctrl+I", "Images only"},
        {"Ctrl+G", "GIFs only"},
        {"Ctrl+S", "Screenshots only"},
        {"Ctrl+Shift+T", "Jump to your most-used tag"},
        {"Ctrl+F", "Open the pinboards & tags explorer"},
        {"Ctrl+E", "Emoji library (type to search, ↩ to insert)"},
        {"Ctrl+T", "Tag the selected card (type, ↩ to save)"},
        {"Ctrl+P", "File the selected card into a pinboard"},
        {"Ctrl+Y", "Quick-preview the focused card"},
        {"Ctrl+O", "Open a link or file in its app"},
        {"Ctrl/Shift-click", "Multi-select cards"},
        {"Ctrl+A", "Select all"},
        {"Backspace", "Delete selected"},
        {"Ctrl+Z", "Undo delete"},
        {"Ctrl+J", "Pause / resume capture"},
        {"Alt+Super+V", "Paste next item from the stack"},
        {"esc", "Back out one level / close"},
        {"Ctrl+/", "Toggle this cheat-sheet"},
    };
    return rows;
}

std::vector<MenuItem> menuItems(const core::ClipItem& item, bool onStack) {
    std::vector<MenuItem> items;
    if (item.id < 0) {
        items.push_back({MenuAction::paste, "Insert"});
        items.push_back({MenuAction::copy, "Copy"});
        return items;
    }
    items.push_back({MenuAction::paste, "Paste"});
    items.push_back({MenuAction::copy, "Copy"});
    if (item.kind == core::ClipKind::text || item.kind == core::ClipKind::ocr)
        items.push_back({MenuAction::edit, "Edit…"});
    if (item.kind == core::ClipKind::file || item.imagePath || item.text.rfind("http", 0) == 0)
        items.push_back({MenuAction::open, "Open"});
    items.push_back({MenuAction::divider, ""});
    items.push_back(
        {MenuAction::stack, onStack ? "Remove from Paste Stack" : "Add to Paste Stack"});
    items.push_back({MenuAction::pin, item.pinned ? "Unpin" : "Pin"});
    items.push_back({MenuAction::organize, "Tags & Pinboard…"});
    items.push_back({MenuAction::divider, ""});
    items.push_back({MenuAction::remove, "Delete", true});
    return items;
}

bool isLinkClip(const core::ClipItem& item) {
    return item.text.rfind("http://", 0) == 0 || item.text.rfind("https://", 0) == 0;
}

CardLayout cardLayout(const core::ClipItem& item, bool thumbnailLoads) {
    if (item.id < 0) return CardLayout::emoji;
    if (item.kind == core::ClipKind::image && item.imagePath && thumbnailLoads)
        return CardLayout::thumbnail;
    if (item.hexColor()) return CardLayout::swatch;
    if (item.kind == core::ClipKind::file) return CardLayout::files;
    if (isLinkClip(item)) return CardLayout::link;
    return CardLayout::text;
}

std::string linkHost(const std::string& text) {
    const QUrl url(QString::fromStdString(base::text::trimSpacesAndTabs(text)), QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    if (host.isEmpty()) return "Link";
    host.remove(QStringLiteral("www."));
    return host.isEmpty() ? "Link" : host.toStdString();
}

namespace {
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
}  // namespace

std::vector<std::string> fileNames(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& line : lines(text)) {
        if (names.size() == 5) break;
        std::string name = std::filesystem::path(line).filename().string();
        names.push_back(name.empty() ? line : name);
    }
    return names;
}

int nonEmptyLines(const std::string& text) {
    return static_cast<int>(lines(text).size());
}

std::string sizeFigure(const core::ClipItem& item,
                       const std::optional<std::pair<int, int>>& pixels) {
    switch (item.kind) {
        case core::ClipKind::file:
            return std::to_string(nonEmptyLines(item.text)) + " file(s)";
        case core::ClipKind::image:
            if (pixels)
                return std::to_string(pixels->first) + " × " + std::to_string(pixels->second);
            return "Image";
        default:
            return std::to_string(base::text::graphemeCount(item.text)) + " characters";
    }
}

std::optional<unsigned> parseHex(const std::string& code) {
    std::string digits = base::text::trimSpacesAndTabs(code);
    if (digits.empty()) return std::nullopt;
    digits.erase(0, 1);
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    if (digits.size() != 6) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

TrailingSlot trailingSlot(bool multiSelected, bool hasIcon, int index) {
    if (multiSelected) return TrailingSlot::checkmark;
    if (hasIcon) return TrailingSlot::appIcon;
    if (index >= 0 && index <= 8) return TrailingSlot::shortcut;
    return TrailingSlot::none;
}

std::string cardShortcut(int index) {
    return "Ctrl+" + std::to_string(index + 1);
}

std::optional<std::string> dragFile(const core::ClipItem& item) {
    std::optional<std::string> path;
    if (item.kind == core::ClipKind::file) {
        std::vector<std::string> all = lines(item.text);
        if (!all.empty()) path = all.front();
    } else if (item.kind == core::ClipKind::image) {
        path = item.imagePath;
    }
    if (!path) return std::nullopt;
    std::ifstream probe(*path, std::ios::binary);
    std::error_code error;
    if (!probe || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    return path;
}

}  // namespace app::palettetexts
