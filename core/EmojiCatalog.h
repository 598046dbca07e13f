#pragma once
// The built-in emoji library behind the palette's emoji mode: a fixed table of 481 emoji with
// English names and search words (EmojiCatalog::all) and a scored search over it.
//
// Emoji is a value (copyable, compared field by field). EmojiCatalog is a set of static
// operations; the table is built once on first use (thread-safe) and is read-only afterwards,
// so every operation may be called from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace core {

struct Emoji {
    // Splits `keywords` at spaces, dropping empty pieces; an empty string gives no keywords.
    Emoji(std::string character, std::string name, std::string_view keywords);

    std::string character;              // the emoji itself: one user-perceived character
    std::string name;                   // lower-case ASCII letters and single spaces; unique
    std::vector<std::string> keywords;  // zero to four lower-case ASCII words

    // The identity of a row: its character (characters are unique in the table).
    const std::string& id() const { return character; }

    bool operator==(const Emoji&) const = default;
};

class EmojiCatalog {
public:
    EmojiCatalog() = delete;

    // The whole table, in table order (rows run by theme).
    static const std::vector<Emoji>& all();

    // Best matches first. The query is trimmed of spaces and tabs and lower-cased; an empty
    // query gives the first `limit` rows. A query that is exactly some row's character gives
    // that row alone, whatever the limit. Otherwise rows score by the first test that holds:
    // name equals the query (0), name begins with it (1), name contains it (2), a keyword
    // equals it (3), a keyword begins with it (4); rows matching none are left out. The sort
    // is stable (equal scores keep table order) and the limit cuts the sorted list. A negative
    // limit counts as 0.
    static std::vector<Emoji> search(std::string_view query, int limit);
};

}  // namespace core
