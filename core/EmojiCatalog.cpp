#include "core/EmojiCatalog.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/Text.h"
#include "core/EmojiTable.h"

namespace core {

Emoji::Emoji(std::string character_, std::string name_, std::string_view keywords_)
    : character(std::move(character_)), name(std::move(name_)) {
    std::size_t pos = 0;
    while (pos < keywords_.size()) {
        std::size_t space = keywords_.find(' ', pos);
        if (space == std::string_view::npos) space = keywords_.size();
        if (space > pos) keywords.emplace_back(keywords_.substr(pos, space - pos));
        pos = space + 1;
    }
}

const std::vector<Emoji>& EmojiCatalog::all() {
    // A function-local static: C++ guarantees one construction even under concurrent first use.
    static const std::vector<Emoji> table = [] {
        std::vector<Emoji> rows;
        const auto raw = detail::emojiRows();
        rows.reserve(raw.size());
        for (const detail::EmojiRow& row : raw)
            rows.emplace_back(row.character, row.name, row.keywords);
        return rows;
    }();
    return table;
}

namespace {

std::optional<int> score(const Emoji& emoji, std::string_view q) {
    const std::string_view name = emoji.name;
    if (name == q) return 0;
    if (name.starts_with(q)) return 1;
    if (name.find(q) != std::string_view::npos) return 2;
    for (const std::string& keyword : emoji.keywords) {
        if (keyword == q) return 3;
    }
    for (const std::string& keyword : emoji.keywords) {
        if (std::string_view(keyword).starts_with(q)) return 4;
    }
    return std::nullopt;
}

}  // namespace

std::vector<Emoji> EmojiCatalog::search(std::string_view query, int limit) {
    const std::vector<Emoji>& table = all();
    const std::size_t cap = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    const std::string q = base::text::toLower(base::text::trimSpacesAndTabs(query));

    if (q.empty()) {
        return {table.begin(),
                table.begin() + static_cast<std::ptrdiff_t>(std::min(cap, table.size()))};
    }

    // The exact-character test uses the query as passed: a pasted emoji finds its row even
    // though no name or keyword contains an emoji, and the limit does not apply to it.
    std::vector<Emoji> exact;
    for (const Emoji& emoji : table) {
        if (emoji.character == query) exact.push_back(emoji);
    }
    if (!exact.empty()) return exact;

    // Rows are visited in table order and stable-sorted, so equal scores keep table order.
    std::vector<std::pair<int, const Emoji*>> scored;
    for (const Emoji& emoji : table) {
        if (auto s = score(emoji, q)) scored.emplace_back(*s, &emoji);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<Emoji> result;
    const std::size_t n = std::min(cap, scored.size());
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) result.push_back(*scored[i].second);
    return result;
}

}  // namespace core
