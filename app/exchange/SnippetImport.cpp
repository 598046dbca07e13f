#include "app/exchange/SnippetImport.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/exchange/FilePicker.h"
#include "base/Files.h"
#include "base/Shared.h"
#include "base/Text.h"
#include "core/ClipStore.h"

namespace app {

namespace {

base::Installed<SnippetImport> gShared{"SnippetImport"};

// Text expanders' exports hold a few megabytes at most; past this a file is no export.
constexpr std::uint64_t kMaxImportFileBytes = 64ull * 1024 * 1024;

using nlohmann::json;

constexpr std::size_t kNameLength = 30;  // user-perceived characters

std::string_view trimSpacesAndTabs(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool isArrayOfObjects(const json& value) {
    if (!value.is_array()) return false;
    for (const json& element : value)
        if (!element.is_object()) return false;
    return true;
}

// The value of the first of `keys` present in `object`, whatever its type.
const json* firstPresent(const json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto found = object.find(key);
        if (found != object.end()) return &*found;
    }
    return nullptr;
}

std::vector<SnippetImport::Parsed> parseJSON(const json& root) {
    const json* entries = nullptr;
    if (isArrayOfObjects(root)) {
        entries = &root;
    } else if (root.is_object()) {
        const auto snippets = root.find("snippets");
        const auto matches = root.find("matches");
        if (snippets != root.end() && isArrayOfObjects(*snippets))
            entries = &*snippets;
        else if (matches != root.end() && isArrayOfObjects(*matches))
            entries = &*matches;
    }
    std::vector<SnippetImport::Parsed> result;
    if (!entries) return result;
    for (const json& object : *entries) {
        const json* text =
            firstPresent(object, {"text", "snippet", "plainText", "replace", "value"});
        if (!text || !text->is_string() || text->get_ref<const std::string&>().empty()) continue;
        SnippetImport::Parsed entry;
        entry.text = text->get<std::string>();
        if (const json* keyword = firstPresent(object, {"keyword", "abbreviation", "trigger"});
            keyword && keyword->is_string())
            entry.keyword = keyword->get<std::string>();
        if (const json* name = firstPresent(object, {"name", "label", "title"});
            name && name->is_string())
            entry.name = name->get<std::string>();
        else if (entry.keyword)
            entry.name = *entry.keyword;
        else
            entry.name = base::text::truncateGraphemes(entry.text, kNameLength);
        result.push_back(std::move(entry));
    }
    return result;
}

// A YAML block-scalar header ("|", ">", "|-", ">+", "|2", ...), optionally with a comment;
// the value is on the more indented lines below.
struct BlockHeader {
    bool folded = false;
    char chomp = 0;  // '-' strip, '+' keep, 0 clip (one final line break)
};
std::optional<BlockHeader> blockScalarHeader(std::string_view rest) {
    if (rest.empty() || (rest[0] != '|' && rest[0] != '>')) return std::nullopt;
    BlockHeader header;
    header.folded = rest[0] == '>';
    std::size_t i = 1;
    while (i < rest.size() &&
           (rest[i] == '+' || rest[i] == '-' || (rest[i] >= '0' && rest[i] <= '9'))) {
        if (rest[i] == '+' || rest[i] == '-') header.chomp = rest[i];
        ++i;
    }
    const std::string_view after = trimSpacesAndTabs(rest.substr(i));
    if (after.empty() ||
        (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t') && after[0] == '#'))
        return header;
    return std::nullopt;
}

std::size_t indentOf(std::string_view raw) {
    const auto first = raw.find_first_not_of(" \t");
    return first == std::string_view::npos ? raw.size() : first;
}

// The text of a block scalar whose key stands at column `keyIndent`: the lines below that are
// blank or indented deeper, without the block's own indentation; literal blocks keep their line
// breaks, folded ones join lines with a space and keep a blank line as a break. `next` moves
// past the block.
std::string blockScalar(const std::vector<std::string_view>& lines, std::size_t& next,
                        std::size_t keyIndent, const BlockHeader& header) {
    std::vector<std::string_view> body;
    std::size_t blockIndent = std::string_view::npos;
    while (next < lines.size()) {
        const std::string_view raw = lines[next];
        const bool blank = trimSpacesAndTabs(raw).empty();
        const std::size_t indent = indentOf(raw);
        if (!blank) {
            if (indent <= keyIndent) break;
            if (blockIndent == std::string_view::npos) blockIndent = indent;
            if (indent < blockIndent) break;
        }
        body.push_back(raw);
        ++next;
    }
    std::size_t trailingBlank = 0;
    while (!body.empty() && trimSpacesAndTabs(body.back()).empty()) {
        body.pop_back();
        ++trailingBlank;
    }
    std::string text;
    bool previousBlank = true;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const std::string_view raw = body[i];
        const bool blank = trimSpacesAndTabs(raw).empty();
        const std::string_view content =
            blank ? std::string_view{} : raw.substr(std::min(blockIndent, raw.size()));
        if (!header.folded) {
            if (i > 0) text += '\n';
            text += content;
        } else if (blank) {
            text += '\n';
            previousBlank = true;
        } else {
            if (!previousBlank) text += ' ';
            text += content;
            previousBlank = false;
        }
    }
    if (body.empty()) return text;
    if (header.chomp == 0) text += '\n';
    if (header.chomp == '+') text.append(1 + trailingBlank, '\n');
    return text;
}

// The value of `key` on a trimmed line: the rest, trimmed, without one pair of enclosing
// quotes, with each backslash-n made a line break; none when the line does not begin with the
// key or nothing is left.
std::optional<std::string> value(std::string_view key, std::string_view line) {
    if (line.substr(0, key.size()) != key) return std::nullopt;
    std::string_view rest = trimSpacesAndTabs(line.substr(key.size()));
    if (rest.size() >= 2 && ((rest.front() == '"' && rest.back() == '"') ||
                             (rest.front() == '\'' && rest.back() == '\'')))
        rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) return std::nullopt;
    std::string result;
    result.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += rest[i];
        }
    }
    return result;
}

std::vector<SnippetImport::Parsed> parseEspanso(std::string_view data) {
    std::vector<SnippetImport::Parsed> result;
    if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
    if (!base::text::isValidUtf8(data)) return result;
    std::vector<std::string_view> lines;
    while (!data.empty()) {
        const auto newline = data.find('\n');
        std::string_view raw = data.substr(0, newline);
        data = newline == std::string_view::npos ? std::string_view{} : data.substr(newline + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        lines.push_back(raw);
    }
    auto addEntry = [&](std::string text, std::optional<std::string>& pending) {
        SnippetImport::Parsed entry;
        entry.name = pending ? *pending : base::text::truncateGraphemes(text, kNameLength);
        entry.text = std::move(text);
        entry.keyword = std::move(pending);
        pending.reset();
        result.push_back(std::move(entry));
    };

    std::optional<std::string> trigger;
    // The column of the dashes of the list of matches: the first list dash seen. Deeper dashes
    // belong to lists inside a match (vars, triggers) and do not start a new match.
    std::optional<std::size_t> matchColumn;
    for (std::size_t next = 0; next < lines.size();) {
        const std::string_view raw = lines[next++];
        const std::string_view line = trimSpacesAndTabs(raw);
        const std::size_t indent = indentOf(raw);

        // A new list item is a new match: a trigger still waiting belongs to the one before,
        // whose text never came, and must not pair with this match's text.
        if (line == "-" || line.substr(0, 2) == "- ") {
            if (!matchColumn || indent <= *matchColumn) {
                matchColumn = indent;
                trigger.reset();
            }
        }

        std::optional<std::string> found = value("trigger:", line);
        if (!found) found = value("- trigger:", line);
        if (found) {
            trigger = std::move(found);
            continue;
        }
        if (line.substr(0, 8) == "replace:") {
            if (const auto header = blockScalarHeader(trimSpacesAndTabs(line.substr(8)))) {
                std::string text = blockScalar(lines, next, indent, *header);
                if (!text.empty()) addEntry(std::move(text), trigger);
                continue;
            }
        }
        if (std::optional<std::string> text = value("replace:", line))
            addEntry(std::move(*text), trigger);
    }
    return result;
}

std::string lowercaseAscii(std::string_view s) {
    std::string result(s);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

}  // namespace

SnippetImport::SnippetImport(core::ClipStore& store, FilePicker& picker)
    : store_(store), picker_(picker) {}

SnippetImport& SnippetImport::shared() {
    return gShared.get();
}
void SnippetImport::install(SnippetImport* import) {
    gShared.install(import);
}

std::vector<SnippetImport::Parsed> SnippetImport::parse(std::string_view data,
                                                        std::string_view extension) {
    const std::string lower = lowercaseAscii(extension);
    if (lower == "yml" || lower == "yaml") return parseEspanso(data);
    const json root = json::parse(data.begin(), data.end(), nullptr, false);
    if (!root.is_discarded() && (root.is_array() || root.is_object())) return parseJSON(root);
    return parseEspanso(data);
}

void SnippetImport::run(std::function<void(int count)> completion) {
    FilePicker::OpenRequest request;
    request.message = QStringLiteral("Choose a Raycast / Espanso / TextExpander export");
    request.nameFilters = {
        QStringLiteral("Raycast, Espanso or TextExpander export (*.json *.yml *.yaml *.txt)")};
    picker_.askForOpen(
        request, [this, completion = std::move(completion)](std::optional<QString> path) {
            if (!path || path->isEmpty()) {
                completion(0);
                return;
            }
            const std::filesystem::path file = path->toStdString();
            const auto read = base::readFileCapped(file, kMaxImportFileBytes);
            if (!read) {
                completion(0);
                return;
            }
            const std::string& data = read.value();
            std::string extension = file.extension().string();
            if (!extension.empty()) extension.erase(0, 1);
            int count = 0;
            for (const Parsed& entry : parse(data, extension)) {
                if (entry.text.empty()) continue;
                store_.createSnippet(
                    {.name = entry.name, .text = entry.text, .keyword = entry.keyword});
                ++count;
            }
            completion(count);
        });
}

}  // namespace app
