// The reading operations of ClipStore: lists, search, lookups and counts. None of them
// changes the database or posts a notification.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "base/Text.h"
#include "core/ClipStore.h"
#include "core/ClipStoreStatement.h"

namespace core {

using detail::sqlNumber;
using detail::Statement;

namespace {

std::vector<std::string> splitTags(const std::string& joined) {
    std::vector<std::string> tags;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t comma = joined.find(',', start);
        if (comma == std::string::npos) comma = joined.size();
        if (comma > start) tags.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    return tags;
}

// A query pasted from a page (hundreds of words, or one word repeated for kilobytes) would
// otherwise cost the index one list merge per word at every keystroke: the words after the
// first kMaxQueryWords distinct ones, and the bytes of a word beyond kMaxWordBytes, are left
// out of the full-text part. Typed queries stay far below both.
constexpr size_t kMaxQueryWords = 32;
constexpr size_t kMaxWordBytes = 128;

std::string_view cutAtCharacter(std::string_view word, size_t bytes) {
    if (word.size() <= bytes) return word;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) --end;
    return word.substr(0, end);
}

// Each space-separated piece becomes a quoted FTS5 string with a prefix mark, so that every
// operator word, column filter or bracket inside the query stays literal text. A repeated
// piece adds nothing to the match (all pieces must occur) and is written once.
std::string matchExpression(std::string_view query) {
    std::string expression;
    std::unordered_set<std::string_view> seen;
    size_t start = 0;
    while (start <= query.size() && seen.size() < kMaxQueryWords) {
        size_t space = query.find(' ', start);
        if (space == std::string_view::npos) space = query.size();
        if (space > start) {
            const std::string_view piece =
                cutAtCharacter(query.substr(start, space - start), kMaxWordBytes);
            if (!piece.empty() && seen.insert(piece).second) {
                if (!expression.empty()) expression += ' ';
                expression += '"';
                for (char c : piece) {
                    if (c == '"') expression += '"';
                    expression += c;
                }
                expression += "\"*";
            }
        }
        start = space + 1;
    }
    return expression;
}

// Most stored text is ASCII, which is valid UTF-8: tested eight bytes at a time.
bool isAscii(std::string_view text) {
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) & 0x80) return false;
    return true;
}

}  // namespace

ClipItem ClipStore::readRow(sqlite3_stmt* raw) {
    auto text = [raw](int column) -> std::optional<std::string> {
        const unsigned char* value = sqlite3_column_text(raw, column);
        if (!value) return std::nullopt;
        std::string_view view(reinterpret_cast<const char*>(value),
                              static_cast<size_t>(sqlite3_column_bytes(raw, column)));
        // Up to the first NUL, as a C string reads.
        view = view.substr(0, view.find('\0'));
        if (isAscii(view) || base::text::isValidUtf8(view)) return std::string(view);
        return base::text::repairUtf8(view);
    };
    auto isNull = [raw](int column) { return sqlite3_column_type(raw, column) == SQLITE_NULL; };
    ClipItem item;
    item.id = sqlite3_column_int64(raw, 0);
    const auto kindText = text(1);
    item.kind = kindText ? clipKindFromRaw(*kindText).value_or(ClipKind::text) : ClipKind::text;
    item.text = text(2).value_or(std::string());
    item.createdAt = sqlite3_column_double(raw, 3);
    item.sourceApp = text(4);
    item.pinned = sqlite3_column_int64(raw, 5) == 1;
    item.imagePath = text(6);
    item.name = text(7);
    item.keyword = text(8);
    if (!isNull(9)) item.folderId = sqlite3_column_int64(raw, 9);
    if (!isNull(10)) item.expiresAt = sqlite3_column_double(raw, 10);
    if (const auto tags = text(11)) item.tags = splitTags(*tags);
    item.uuid = text(12).value_or(std::string());
    item.modifiedAt = sqlite3_column_double(raw, 13);
    item.deleted = sqlite3_column_int64(raw, 14) == 1;
    item.sourceBundleId = text(15);
    return item;
}

std::vector<ClipItem> ClipStore::rows(sqlite3_stmt* raw) {
    std::vector<ClipItem> items;
    if (!raw) return items;
    // Adopt the statement so that it is finalised on every path.
    struct Adopt {
        sqlite3_stmt* s;
        ~Adopt() { sqlite3_finalize(s); }
    } adopt{raw};
    while (sqlite3_step(raw) == SQLITE_ROW) items.push_back(readRow(raw));
    return items;
}

std::vector<ClipItem> ClipStore::fetchHistoryLocked(int limit) {
    // Every capture reads the head (the repeat test): kept prepared.
    Statement statement = kept(std::string("SELECT ") + kColumns +
                               " FROM clips WHERE name IS NULL AND deleted = 0 ORDER BY pinned "
                               "DESC, created_at DESC LIMIT ?");
    statement.bind(1, static_cast<int64_t>(limit));
    std::vector<ClipItem> items;
    while (statement.step() == SQLITE_ROW) items.push_back(readRow(statement.get()));
    return items;
}

std::vector<ClipItem> ClipStore::fetchSnippetsLocked() {
    Statement statement(db_, std::string("SELECT ") + kColumns +
                                 " FROM clips WHERE name IS NOT NULL AND deleted = 0 ORDER BY "
                                 "folder_id, name COLLATE NOCASE");
    return rows(statement.release());
}

std::optional<ClipItem> ClipStore::clipLocked(int64_t id) {
    Statement statement(
        db_, std::string("SELECT ") + kColumns + " FROM clips WHERE id = " + sqlNumber(id));
    auto items = rows(statement.release());
    if (items.empty()) return std::nullopt;
    return std::move(items.front());
}

std::vector<ClipItem> ClipStore::fetchHistory(int limit) {
    Operation operation(*this);
    return fetchHistoryLocked(limit);
}

std::vector<ClipItem> ClipStore::fetchSnippets() {
    Operation operation(*this);
    return fetchSnippetsLocked();
}

std::vector<ClipItem> ClipStore::allClips() {
    Operation operation(*this);
    Statement statement(db_, std::string("SELECT ") + kColumns +
                                 " FROM clips WHERE deleted = 0 ORDER BY created_at DESC");
    return rows(statement.release());
}

std::optional<ClipItem> ClipStore::clip(int64_t id) {
    Operation operation(*this);
    return clipLocked(id);
}

std::optional<ClipItem> ClipStore::clipByUuid(const std::string& uuid) {
    Operation operation(*this);
    return clipByUuidLocked(uuid);
}

std::optional<ClipItem> ClipStore::clipByUuidLocked(const std::string& uuid) {
    Statement statement(db_, std::string("SELECT ") + kColumns + " FROM clips WHERE uuid = ?");
    statement.bind(1, std::string_view(uuid));
    auto items = rows(statement.release());
    if (items.empty()) return std::nullopt;
    return std::move(items.front());
}

std::optional<ClipItem> ClipStore::snippetForKeyword(const std::string& keyword) {
    Operation operation(*this);
    for (auto& snippet : fetchSnippetsLocked()) {
        if (snippet.keyword && base::text::canonicallyEqual(*snippet.keyword, keyword)) {
            return std::move(snippet);
        }
    }
    return std::nullopt;
}

// The full-text part of a search: up to `limit` live clips matching the expression, snippets
// first, then pinned clips, then the newest. The plain statement for it joins every match
// with its row and sorts them all by creation time, which costs tens of milliseconds for a
// common word at 100,000 clips and runs at every keystroke. Instead it uses the order the
// side index keeps (see createSideIndex): outside `clips_side`, a newer id never has an older
// time, so the matching history clips there come newest first from one full-text statement
// read by descending id, and it is read only as far as the results need. The clips apart
// (snippets, pinned clips, clips whose time broke the order) are found by one question to
// their own small index and sorted; the history clips among them are merged into the stream
// by time.
// The result is the one the full sort gives (clips with equal times may come in either order).
namespace {

struct Hit {
    int64_t id;
    bool snippet;
    bool pinned;
    Time createdAt;
};

// Newest first; of equal times, the newer id first.
bool newer(const Hit& a, const Hit& b) {
    if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
    return a.id > b.id;
}

}  // namespace

std::vector<ClipItem> ClipStore::fullTextLocked(const std::string& expression, int limit) {
    if (limit == 0) return {};
    const size_t wanted = limit < 0 ? SIZE_MAX : static_cast<size_t>(limit);
    std::vector<int64_t> ids;
    if (!sideIndex_) {
        // Without the side index's order: the plain statement.
        Statement plain(db_,
                        "SELECT c.id FROM clips_fts f JOIN clips c ON c.id = f.rowid WHERE "
                        "clips_fts MATCH ? AND c.deleted = 0 ORDER BY (c.name IS NOT NULL) DESC, "
                        "c.pinned DESC, c.created_at DESC LIMIT " +
                            sqlNumber(static_cast<int64_t>(limit)));
        plain.bind(1, std::string_view(expression));
        int rc;
        while ((rc = plain.step()) == SQLITE_ROW) ids.push_back(plain.integer(0));
        if (rc != SQLITE_DONE) return {};
        return rowsById(ids);
    }

    // The matches kept apart: the marked ones head the results, the others wait for the
    // merge. A failing statement empties the full-text part.
    std::unordered_set<int64_t> apartMatches;
    {
        Statement found = kept("SELECT rowid FROM clips_side_fts WHERE clips_side_fts MATCH ?");
        found.bind(1, std::string_view(expression));
        int rc;
        while ((rc = found.step()) == SQLITE_ROW) apartMatches.insert(found.integer(0));
        if (rc != SQLITE_DONE) return {};
    }
    std::vector<Hit> marked;
    std::vector<Hit> apart;
    if (!apartMatches.empty()) {
        Statement markedRows = kept(
            "SELECT id, name IS NOT NULL, pinned, created_at FROM clips INDEXED BY "
            "clips_marked_cover WHERE deleted = 0 AND (name IS NOT NULL OR "
            "pinned = 1)");
        int rc;
        while ((rc = markedRows.step()) == SQLITE_ROW) {
            const int64_t id = markedRows.integer(0);
            if (apartMatches.erase(id))
                marked.push_back({id, markedRows.integer(1) == 1, markedRows.integer(2) == 1,
                                  markedRows.real(3)});
        }
        if (rc != SQLITE_DONE) return {};
        // The rest are history clips, or deleted.
        if (!apartMatches.empty()) {
            const std::string list =
                detail::jsonIdList(std::vector<int64_t>(apartMatches.begin(), apartMatches.end()));
            Statement times = kept(
                "SELECT id, created_at FROM clips INDEXED BY clips_history_times WHERE id IN "
                "(SELECT value FROM json_each(?)) AND name IS NULL AND pinned = 0 AND deleted = 0");
            times.bind(1, std::string_view(list));
            while ((rc = times.step()) == SQLITE_ROW)
                apart.push_back({times.integer(0), false, false, times.real(1)});
            if (rc != SQLITE_DONE) return {};
        }
    }
    std::sort(marked.begin(), marked.end(), [](const Hit& a, const Hit& b) {
        if (a.snippet != b.snippet) return a.snippet;
        if (a.pinned != b.pinned) return a.pinned;
        return newer(a, b);
    });
    for (const Hit& hit : marked) {
        if (ids.size() >= wanted) break;
        ids.push_back(hit.id);
    }
    std::vector<ClipItem> items = rowsById(ids);
    if (items.size() >= wanted) return items;
    // The history: the stream reads whole rows, as it takes each one it reads; the clips
    // apart take their places by time and are read afterwards.
    std::sort(apart.begin(), apart.end(), newer);
    static const std::string streamSql = [] {
        std::string columns;
        std::string_view list(kColumns);
        while (!list.empty()) {
            const size_t comma = std::min(list.find(','), list.size());
            std::string_view column = list.substr(0, comma);
            while (!column.empty() && column.front() == ' ') column.remove_prefix(1);
            columns += (columns.empty() ? "c." : ", c.") + std::string(column);
            list.remove_prefix(std::min(comma + 1, list.size()));
        }
        return "SELECT " + columns +
               " FROM clips_fts f JOIN clips c ON c.id = f.rowid WHERE clips_fts MATCH ? AND "
               "c.name IS NULL AND c.pinned = 0 AND c.deleted = 0 AND NOT EXISTS (SELECT 1 FROM "
               "clips_side s WHERE s.id = f.rowid) ORDER BY f.rowid DESC";
    }();
    Statement stream = kept(streamSql);
    stream.bind(1, std::string_view(expression));
    size_t next = 0;
    std::optional<Hit> head;
    bool ended = false;
    std::vector<int64_t> apartTaken;
    std::vector<size_t> apartPlaces;
    while (items.size() < wanted) {
        if (!head && !ended) {
            const int rc = stream.step();
            if (rc == SQLITE_ROW)
                head = Hit{stream.integer(0), false, false, stream.real(3)};
            else if (rc == SQLITE_DONE)
                ended = true;
            else
                return {};
        }
        if (head && (next == apart.size() || newer(*head, apart[next]))) {
            items.push_back(readRow(stream.get()));
            head.reset();
        } else if (next < apart.size()) {
            apartTaken.push_back(apart[next++].id);
            apartPlaces.push_back(items.size());
            items.emplace_back();
        } else {
            break;
        }
    }
    if (apartTaken.empty()) return items;
    std::vector<ClipItem> apartRows = rowsById(apartTaken);
    // In one read transaction every row found by id is still there; should one be missing,
    // its place is dropped.
    if (apartRows.size() == apartTaken.size()) {
        for (size_t i = 0; i < apartRows.size(); ++i)
            items[apartPlaces[i]] = std::move(apartRows[i]);
        return items;
    }
    std::unordered_map<int64_t, ClipItem> byId;
    for (auto& row : apartRows) byId.emplace(row.id, std::move(row));
    std::vector<ClipItem> result;
    size_t place = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (place < apartPlaces.size() && apartPlaces[place] == i) {
            if (auto found = byId.find(apartTaken[place]); found != byId.end())
                result.push_back(std::move(found->second));
            ++place;
        } else {
            result.push_back(std::move(items[i]));
        }
    }
    return result;
}

// The rows of these clips, in this order (each id once): one statement for all of them, so
// that each row costs a seek and not a statement's reset as well.
std::vector<ClipItem> ClipStore::rowsById(const std::vector<int64_t>& ids) {
    std::vector<ClipItem> items;
    if (ids.empty()) return items;
    std::unordered_map<int64_t, size_t> place;
    for (int64_t id : ids) place.emplace(id, place.size());
    const std::string list = detail::jsonIdList(ids);
    Statement row = kept(std::string("SELECT ") + kColumns +
                         " FROM clips WHERE id IN (SELECT value FROM json_each(?))");
    row.bind(1, std::string_view(list));
    std::vector<std::optional<ClipItem>> found(place.size());
    while (row.step() == SQLITE_ROW) {
        ClipItem item = readRow(row.get());
        found[place[item.id]] = std::move(item);
    }
    items.reserve(found.size());
    for (auto& item : found)
        if (item) items.push_back(std::move(*item));
    return items;
}

std::vector<ClipItem> ClipStore::search(const std::string& rawQuery, int limit) {
    Operation operation(*this);
    detail::ReadTransaction transaction(db_);
    // The query reaches SQLite as a C string, so it ends at its first NUL in every part of
    // the search alike (the full-text, snippet and tag matches).
    const std::string query = detail::storedText(rawQuery);
    if (rawQuery.empty()) {
        auto result = fetchSnippetsLocked();
        auto history = fetchHistoryLocked(limit);
        result.insert(result.end(), std::make_move_iterator(history.begin()),
                      std::make_move_iterator(history.end()));
        return result;
    }

    std::vector<ClipItem> result;
    std::unordered_set<int64_t> ids;
    const std::string expression = matchExpression(query);
    if (!expression.empty()) {
        result = fullTextLocked(expression, limit);
        for (const auto& item : result) ids.insert(item.id);
    }

    // Both later parts put what they add at the front, one clip at a time; collect in
    // reverse and splice once instead of inserting at the front of a vector repeatedly.
    const std::string lowered = base::text::toLower(query);
    // A text holds the query only if its lower-cased composed form is at least as long as the
    // query's; lower-casing and composing each make a UTF-8 text at most three times longer.
    // So a long pasted query skips the normalisation of every snippet name, which is what it
    // costs.
    const size_t composedQuery = base::text::nfc(lowered).size();
    // ASCII without a carriage return (which joins a following line feed into one
    // character) is its own composed form, lower-cases byte by byte and has a character
    // boundary between any two bytes: there containment is a plain search.
    auto plainAscii = [](std::string_view text) {
        return isAscii(text) && text.find('\r') == std::string_view::npos;
    };
    const bool plainQuery = plainAscii(lowered);
    auto holdsQuery = [&](const std::optional<std::string>& text) {
        if (!text || text->size() * 9 < composedQuery) return false;
        if (plainQuery && plainAscii(*text)) {
            std::string folded(*text);
            for (char& c : folded)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return folded.find(lowered) != std::string::npos;
        }
        return base::text::containsCanonical(base::text::toLower(*text), lowered);
    };
    std::vector<ClipItem> front;
    {
        // The snippet list's order over names and keywords alone; only the snippets that
        // match are read whole.
        Statement names = kept(
            "SELECT id, name, keyword FROM clips INDEXED BY clips_snippet_names "
            "WHERE name IS NOT NULL AND deleted = 0 ORDER BY folder_id, name "
            "COLLATE NOCASE");
        std::vector<int64_t> matching;
        int rc;
        while ((rc = names.step()) == SQLITE_ROW) {
            if (holdsQuery(names.text(1)) || holdsQuery(names.text(2)))
                matching.push_back(names.integer(0));
        }
        if (rc == SQLITE_DONE) {
            std::vector<int64_t> added;
            for (int64_t id : matching)
                if (ids.insert(id).second) added.push_back(id);
            for (auto& snippet : rowsById(added)) front.push_back(std::move(snippet));
        } else {
            // Without that index (a schema that stopped early): the whole list.
            for (auto& snippet : fetchSnippetsLocked()) {
                const bool matches = holdsQuery(snippet.name) || holdsQuery(snippet.keyword);
                if (matches && ids.insert(snippet.id).second) front.push_back(std::move(snippet));
            }
        }
    }

    std::string_view tag(lowered);
    if (!tag.empty() && tag.front() == '#') tag.remove_prefix(1);
    if (!tag.empty()) {
        // The pattern is built in the statement: a pattern bound whole would have the
        // statement prepared again for each new one (the planner looks for a prefix in it).
        Statement statement = kept(std::string("SELECT ") + kColumns +
                                   " FROM clips WHERE tags IS NOT NULL AND tags LIKE ('%' || ? || "
                                   "'%') AND deleted = 0 ORDER BY created_at DESC LIMIT " +
                                   sqlNumber(static_cast<int64_t>(limit)));
        statement.bind(1, tag);
        while (statement.step() == SQLITE_ROW) {
            ClipItem item = readRow(statement.get());
            if (ids.insert(item.id).second) front.push_back(std::move(item));
        }
    }

    std::reverse(front.begin(), front.end());
    front.insert(front.end(), std::make_move_iterator(result.begin()),
                 std::make_move_iterator(result.end()));
    return front;
}

std::vector<ClipStore::TagCount> ClipStore::tagCounts() {
    Operation operation(*this);
    Statement statement(db_, "SELECT tags FROM clips WHERE tags IS NOT NULL");
    std::map<std::string, int64_t> counts;
    while (statement.step() == SQLITE_ROW) {
        if (const auto tags = statement.text(0)) {
            for (auto& tag : splitTags(*tags)) ++counts[std::move(tag)];
        }
    }
    std::vector<TagCount> result;
    result.reserve(counts.size());
    for (auto& [tag, count] : counts) result.push_back({tag, count});
    std::stable_sort(result.begin(), result.end(),
                     [](const TagCount& a, const TagCount& b) { return a.count > b.count; });
    return result;
}

std::vector<std::string> ClipStore::allTags(int limit) {
    Operation operation(*this);
    std::vector<std::string> tags;
    const auto counts = tagCounts();
    const size_t n = std::min(counts.size(), static_cast<size_t>(std::max(limit, 0)));
    for (size_t i = 0; i < n; ++i) tags.push_back(counts[i].tag);
    return tags;
}

std::vector<ClipStore::KindCount> ClipStore::kindCounts() {
    Operation operation(*this);
    Statement statement(db_,
                        "SELECT kind, COUNT(*) FROM clips WHERE deleted = 0\n"
                        "GROUP BY kind ORDER BY COUNT(*) DESC");
    std::vector<KindCount> result;
    while (statement.step() == SQLITE_ROW) {
        const auto raw = statement.text(0);
        const auto kind = raw ? clipKindFromRaw(*raw) : std::nullopt;
        if (kind) result.push_back({*kind, statement.integer(1)});
    }
    return result;
}

std::vector<ClipStore::SourceAppCount> ClipStore::sourceAppCounts(int limit) {
    Operation operation(*this);
    Statement statement(db_,
                        "SELECT source_app, source_bundle_id, COUNT(*) FROM clips\n"
                        "WHERE deleted = 0 AND source_app IS NOT NULL\n"
                        "GROUP BY source_app ORDER BY COUNT(*) DESC LIMIT " +
                            sqlNumber(static_cast<int64_t>(limit)));
    std::vector<SourceAppCount> result;
    while (statement.step() == SQLITE_ROW) {
        result.push_back(
            {statement.text(0).value_or(std::string()), statement.text(1), statement.integer(2)});
    }
    return result;
}

int64_t ClipStore::capturedTodayCount() {
    Operation operation(*this);
    // The start of the current day in the user's calendar and time zone; ICU also handles
    // days that do not begin at 00:00 (a daylight-saving change at midnight).
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status) || !calendar) return 0;
    calendar->setTime(clock_.now() * 1000.0, status);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar->getTime(status);
    if (U_FAILURE(status)) return 0;
    Statement statement(db_, "SELECT COUNT(*) FROM clips WHERE created_at >= " +
                                 sqlNumber(start / 1000.0) + " AND deleted = 0");
    return statement.step() == SQLITE_ROW ? statement.integer(0) : 0;
}

// ---- Scoped queries -----------------------------------------------------------------------

// A piece of WHERE clause over one clips row, with the texts it binds in order.
struct detail::Condition {
    std::string sql = "1";
    std::vector<std::string> binds;

    void add(const std::string& term) { sql = sql == "1" ? term : sql + " AND " + term; }
    // Binds this condition's texts from parameter `first` on; returns the next free index.
    int bindTo(detail::Statement& statement, int first) const {
        for (const auto& text : binds) statement.bind(first++, std::string_view(text));
        return first;
    }
};

using detail::Condition;

namespace {

// The row reader turns every kind it does not know into text, so "reads as text" is every
// stored kind but the other three.
// A column named with a leading "+" keeps SQLite from choosing an index for that term.
std::string readsAsKind(ClipKind kind, const char* mark = "") {
    if (kind == ClipKind::text) return std::string(mark) + "kind NOT IN ('image', 'ocr', 'file')";
    return std::string(mark) + "kind = '" + std::string(rawValue(kind)) + "'";
}

// Stored texts are valid UTF-8 without NUL (they are written so), so comparing the first
// characters here is the byte comparison the item rule makes.
constexpr const char* kIsLink =
    "(substr(text, 1, 7) = 'http://' OR substr(text, 1, 8) = 'https://')";
constexpr const char* kGifPath =
    "(image_path IS NOT NULL AND lower(substr(image_path, -4)) = '.gif')";

std::string classCondition(ClipStore::ContentClass type) {
    using C = ClipStore::ContentClass;
    switch (type) {
        case C::text:
            return "((" + readsAsKind(ClipKind::text, "+") + " OR name IS NOT NULL) AND NOT " +
                   kIsLink + ")";
        case C::link:
            return kIsLink;
        case C::image:
            return std::string(
                       "(+kind = 'image' AND (source_app IS NULL OR +source_app <> "
                       "'Screenshot') AND NOT ") +
                   kGifPath + ")";
        case C::gif:
            return kGifPath;
        case C::screenshot:
            return "(+kind = 'ocr' OR +source_app = 'Screenshot')";
        case C::file:
            return "+kind = 'file'";
    }
    return "0";
}

// With `narrowing`, the scope's terms may lead SQLite to the scope's own index; otherwise the
// statement keeps the index its other terms and its order choose. The type's terms never
// choose an index: every type is common somewhere.
Condition scopeCondition(const ClipStore::ClipScope& scope, bool narrowing) {
    Condition condition;
    const std::string mark = narrowing ? "" : "+";
    if (scope.folderIds) {
        std::string list;
        for (int64_t id : *scope.folderIds) {
            if (!list.empty()) list += ',';
            list += sqlNumber(id);
        }
        condition.add(list.empty() ? "0" : mark + "folder_id IN (" + list + ")");
    }
    if (scope.tag) {
        // Tags are stored joined with commas, so a tag never holds one, nor is it empty.
        if (scope.tag->empty() || scope.tag->find(',') != std::string::npos) {
            condition.add("0");
        } else {
            condition.add(mark + "tags IS NOT NULL AND instr(',' || tags || ',', ?) > 0");
            condition.binds.push_back("," + *scope.tag + ",");
        }
    }
    if (scope.kind) {
        condition.add(readsAsKind(*scope.kind, mark.c_str()));
        // Spelled out, so that SQLite sees the partial index of the other kinds applies.
        if (narrowing && *scope.kind != ClipKind::text) condition.add("kind <> 'text'");
    }
    if (scope.sourceApp) {
        condition.add(mark + "source_app = ?");
        condition.binds.push_back(*scope.sourceApp);
    }
    if (scope.snippetsOnly) condition.add(mark + "name IS NOT NULL");
    if (scope.type) condition.add(classCondition(*scope.type));
    return condition;
}

// Up to this many full-text matches, a scoped search reads the matching rows by id.
constexpr size_t kScopedFewMatches = 4000;
// How far a scope without an index of its own is walked newest first before its clips are
// read all at once.
constexpr size_t kScopedWalkRows = 3000;

struct ScopedHit {
    int64_t id;
    bool snippet;
    bool pinned;
    Time createdAt;
};

std::string scopedIdList(const std::vector<int64_t>& ids) {
    std::string text;
    for (int64_t id : ids) {
        if (!text.empty()) text += ',';
        text += sqlNumber(id);
    }
    return text;
}

bool endsWithGif(const std::optional<std::string>& path) {
    if (!path) return false;
    const std::string lowered = base::text::toLower(*path);
    return lowered.size() >= 4 && lowered.compare(lowered.size() - 4, 4, ".gif") == 0;
}

}  // namespace

bool ClipStore::isOfClass(const ClipItem& item, ContentClass type) {
    const bool link = item.text.rfind("http://", 0) == 0 || item.text.rfind("https://", 0) == 0;
    switch (type) {
        case ContentClass::text:
            return (item.kind == ClipKind::text || item.name) && !link;
        case ContentClass::link:
            return link;
        case ContentClass::image:
            return item.kind == ClipKind::image && item.sourceApp != "Screenshot" &&
                   !endsWithGif(item.imagePath);
        case ContentClass::gif:
            return endsWithGif(item.imagePath);
        case ContentClass::screenshot:
            return item.kind == ClipKind::ocr || item.sourceApp == "Screenshot";
        case ContentClass::file:
            return item.kind == ClipKind::file;
    }
    return false;
}

std::vector<ClipItem> ClipStore::clips(const std::vector<int64_t>& ids) {
    Operation operation(*this);
    if (ids.empty()) return {};
    Statement statement(db_, std::string("SELECT ") + kColumns + " FROM clips WHERE id IN (" +
                                 scopedIdList(ids) + ")");
    std::vector<ClipItem> found = rows(statement.release());
    std::unordered_map<int64_t, size_t> byId;
    for (size_t i = 0; i < found.size(); ++i) byId.emplace(found[i].id, i);
    std::unordered_map<int64_t, int> remaining;
    for (int64_t id : ids) ++remaining[id];
    std::vector<ClipItem> result;
    result.reserve(ids.size());
    for (int64_t id : ids) {
        auto it = byId.find(id);
        if (it == byId.end()) continue;
        // The last request for a row takes it; earlier repeats copy it.
        if (--remaining[id] == 0)
            result.push_back(std::move(found[it->second]));
        else
            result.push_back(found[it->second]);
    }
    return result;
}

// The window counts history clips whether or not they are in the scope, as the wide list's
// limit does.
std::vector<int64_t> ClipStore::historyIdsLocked(const Condition& condition, int window,
                                                 int limit) {
    std::vector<int64_t> ids;
    if (limit <= 0 || window == 0) return ids;
    Statement history(db_, "SELECT id, (" + condition.sql +
                               ") FROM clips WHERE name IS NULL AND deleted = 0 ORDER BY pinned "
                               "DESC, created_at DESC LIMIT " +
                               sqlNumber(static_cast<int64_t>(window)));
    condition.bindTo(history, 1);
    while (static_cast<int>(ids.size()) < limit && history.step() == SQLITE_ROW) {
        if (history.integer(1) == 1) ids.push_back(history.integer(0));
    }
    return ids;
}

std::vector<ClipItem> ClipStore::fetchHistoryScoped(const ClipScope& scope, int window, int limit) {
    Operation operation(*this);
    const Condition condition = scopeCondition(scope, false);
    return clips(historyIdsLocked(condition, window, limit));
}

ClipStore::ExplorerCounts ClipStore::explorerCounts(int appLimit) {
    Operation operation(*this);
    ExplorerCounts counts;
    // Text clips are every live row less the others, so that only the rare kinds are counted
    // row by row (in their own index) and the live rows by the history and snippet indexes.
    int64_t live = 0;
    for (const char* sql : {"SELECT COUNT(*) FROM clips WHERE name IS NULL AND deleted = 0",
                            "SELECT COUNT(*) FROM clips WHERE name IS NOT NULL AND deleted = 0"}) {
        Statement statement(db_, sql);
        if (statement.step() == SQLITE_ROW) live += statement.integer(0);
    }
    int64_t others = 0;
    {
        Statement statement(db_,
                            "SELECT kind, COUNT(*) FROM clips WHERE deleted = 0 AND kind <> 'text' "
                            "GROUP BY kind");
        while (statement.step() == SQLITE_ROW) {
            others += statement.integer(1);
            const auto raw = statement.text(0);
            const auto kind = raw ? clipKindFromRaw(*raw) : std::nullopt;
            if (kind) counts.kinds.push_back({*kind, statement.integer(1)});
        }
    }
    if (live - others > 0) counts.kinds.push_back({ClipKind::text, live - others});
    // Equal counts in the order of their names, as grouping in SQL gives them.
    std::sort(counts.kinds.begin(), counts.kinds.end(), [](const KindCount& a, const KindCount& b) {
        if (a.count != b.count) return a.count > b.count;
        return rawValue(a.kind) < rawValue(b.kind);
    });

    // One pass over the rows, counted in memory: grouping in SQL sorts every row first.
    {
        Statement statement(db_,
                            "SELECT source_app, source_bundle_id FROM clips WHERE deleted = 0 AND "
                            "source_app IS NOT NULL");
        std::unordered_map<std::string, size_t> byName;
        while (statement.step() == SQLITE_ROW) {
            const char* name =
                reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
            if (!name) continue;
            auto [it, added] = byName.try_emplace(name, counts.apps.size());
            if (added) {
                counts.apps.push_back(
                    {statement.text(0).value_or(std::string()), statement.text(1), 0});
            }
            ++counts.apps[it->second].count;
        }
    }
    std::sort(counts.apps.begin(), counts.apps.end(),
              [](const SourceAppCount& a, const SourceAppCount& b) {
                  if (a.count != b.count) return a.count > b.count;
                  return a.app < b.app;
              });
    if (counts.apps.size() > static_cast<size_t>(std::max(appLimit, 0)))
        counts.apps.resize(static_cast<size_t>(std::max(appLimit, 0)));
    return counts;
}

std::map<int64_t, int64_t> ClipStore::folderClipCounts() {
    Operation operation(*this);
    Statement statement(db_,
                        "SELECT folder_id, COUNT(*) FROM clips WHERE deleted = 0 AND folder_id IS "
                        "NOT NULL GROUP BY folder_id");
    std::map<int64_t, int64_t> counts;
    while (statement.step() == SQLITE_ROW) counts[statement.integer(0)] = statement.integer(1);
    return counts;
}

// The search's three parts (the full-text matches, then in front of them the snippets whose
// name or keyword holds the query and the clips whose tags do), each narrowed to the scope in
// SQL. Where the wide search walks the history and asks the index about each clip older than
// its match window (slow for the first letters typed), this reads every match id of the index
// once, so that each part and the dedupe between them is a look-up in memory, and it stops as
// soon as `limit` clips are found.
std::vector<ClipItem> ClipStore::searchScoped(const std::string& rawQuery, const ClipScope& scope,
                                              int window, int limit) {
    Operation operation(*this);
    if (limit <= 0 || window == 0) return {};
    const size_t wanted = static_cast<size_t>(limit);
    const Condition condition = scopeCondition(scope, false);
    const Condition narrowing = scopeCondition(scope, true);
    // Scopes with an index of their own: pinboards, tags, a kind other than text.
    const bool indexed =
        scope.folderIds || scope.tag || (scope.kind && *scope.kind != ClipKind::text);
    std::vector<int64_t> ids;

    if (rawQuery.empty()) {
        {
            Statement snippets(
                db_, "SELECT id FROM clips WHERE name IS NOT NULL AND deleted = 0 AND (" +
                         condition.sql + ") ORDER BY folder_id, name COLLATE NOCASE LIMIT " +
                         sqlNumber(static_cast<int64_t>(limit)));
            condition.bindTo(snippets, 1);
            while (snippets.step() == SQLITE_ROW) ids.push_back(snippets.integer(0));
        }
        if (ids.size() < wanted && !scope.snippetsOnly) {
            for (const auto& id :
                 historyIdsLocked(condition, window, limit - static_cast<int>(ids.size())))
                ids.push_back(id);
        }
        return clips(ids);
    }

    const std::string query = detail::storedText(rawQuery);
    const std::string expression = matchExpression(query);

    // Every match of the index, ascending.
    std::vector<int64_t> matched;
    bool indexAnswered = false;
    if (!expression.empty()) {
        Statement matches(db_,
                          "SELECT rowid FROM clips_fts WHERE clips_fts MATCH ? ORDER BY rowid");
        matches.bind(1, std::string_view(expression));
        int rc;
        while ((rc = matches.step()) == SQLITE_ROW) matched.push_back(matches.integer(0));
        indexAnswered = rc == SQLITE_DONE;
        if (!indexAnswered) matched.clear();  // a failing statement empties the full-text part
    }
    auto isMatch = [&](int64_t id) {
        return std::binary_search(matched.begin(), matched.end(), id);
    };

    // Front: snippets by name or keyword, then tag matches; each put in front of the earlier
    // ones, so they are collected in order and reversed once. A clip among the full-text
    // matches stays in its full-text place.
    std::vector<int64_t> front;
    std::unordered_set<int64_t> inFront;
    const std::string lowered = base::text::toLower(query);
    {
        Statement snippets(db_, std::string("SELECT ") + kColumns +
                                    " FROM clips WHERE name IS NOT NULL AND deleted = 0 AND (" +
                                    condition.sql + ") ORDER BY folder_id, name COLLATE NOCASE");
        condition.bindTo(snippets, 1);
        for (const auto& snippet : rows(snippets.release())) {
            const bool hit =
                (snippet.name &&
                 base::text::containsCanonical(base::text::toLower(*snippet.name), lowered)) ||
                (snippet.keyword &&
                 base::text::containsCanonical(base::text::toLower(*snippet.keyword), lowered));
            if (hit && !isMatch(snippet.id) && inFront.insert(snippet.id).second)
                front.push_back(snippet.id);
        }
    }
    std::string_view tag(lowered);
    if (!tag.empty() && tag.front() == '#') tag.remove_prefix(1);
    if (!tag.empty()) {
        Statement tagged(db_,
                         "SELECT id FROM clips WHERE tags IS NOT NULL AND tags LIKE ? AND "
                         "deleted = 0 AND (" +
                             condition.sql + ") ORDER BY created_at DESC LIMIT " +
                             sqlNumber(static_cast<int64_t>(window)));
        tagged.bind(1, std::string_view("%" + std::string(tag) + "%"));
        condition.bindTo(tagged, 2);
        while (tagged.step() == SQLITE_ROW) {
            const int64_t id = tagged.integer(0);
            if (!isMatch(id) && inFront.insert(id).second) front.push_back(id);
        }
    }
    std::reverse(front.begin(), front.end());
    ids = std::move(front);

    if (ids.size() < wanted && !matched.empty()) {
        auto byOrder = [](const ScopedHit& a, const ScopedHit& b) {
            if (a.snippet != b.snippet) return a.snippet;
            if (a.pinned != b.pinned) return a.pinned;
            return a.createdAt > b.createdAt;
        };
        std::vector<ScopedHit> marked;
        {
            Statement statement(db_,
                                "SELECT id, name IS NOT NULL, pinned, created_at FROM clips WHERE "
                                "deleted = 0 AND (name IS NOT NULL OR pinned = 1) AND (" +
                                    condition.sql + ")");
            condition.bindTo(statement, 1);
            while (statement.step() == SQLITE_ROW) {
                const int64_t id = statement.integer(0);
                if (isMatch(id))
                    marked.push_back({id, statement.integer(1) == 1, statement.integer(2) == 1,
                                      statement.real(3)});
            }
        }
        std::stable_sort(marked.begin(), marked.end(), byOrder);
        for (const ScopedHit& hit : marked) {
            if (ids.size() >= wanted) break;
            ids.push_back(hit.id);
        }
        const std::string history =
            "deleted = 0 AND name IS NULL AND pinned = 0 AND (" + condition.sql + ")";
        if (ids.size() < wanted && scope.snippetsOnly) {
            // Snippets are never history clips: the scope ends with the marked ones.
        } else if (ids.size() < wanted && matched.size() <= kScopedFewMatches) {
            // Few matches: read just those rows, by id.
            Statement found(db_, "SELECT id, created_at FROM clips NOT INDEXED WHERE id IN (" +
                                     scopedIdList(matched) + ") AND " + history);
            condition.bindTo(found, 1);
            std::vector<ScopedHit> recent;
            while (found.step() == SQLITE_ROW)
                recent.push_back({found.integer(0), false, false, found.real(1)});
            std::stable_sort(recent.begin(), recent.end(), byOrder);
            for (const ScopedHit& hit : recent) {
                if (ids.size() >= wanted) break;
                ids.push_back(hit.id);
            }
        } else if (ids.size() < wanted) {
            // Many matches. Without an index of its own a scope is first tried newest first
            // over the history's index, for a bounded stretch: where its clips are common
            // that finds enough at once. Otherwise the scope's clips are found all at once
            // (by their index, or in one pass over the table) and sorted.
            const size_t before = ids.size();
            bool done = false;
            if (!indexed) {
                // The bound counts history clips, in the scope or not.
                Statement walk(db_, "SELECT id, (" + condition.sql +
                                        ") FROM clips WHERE deleted = 0 AND name IS NULL AND "
                                        "pinned = 0 ORDER BY created_at DESC LIMIT " +
                                        sqlNumber(static_cast<int64_t>(kScopedWalkRows)));
                condition.bindTo(walk, 1);
                size_t visited = 0;
                while (ids.size() < wanted && walk.step() == SQLITE_ROW) {
                    ++visited;
                    const int64_t id = walk.integer(0);
                    if (walk.integer(1) == 1 && isMatch(id)) ids.push_back(id);
                }
                done = ids.size() >= wanted || visited < kScopedWalkRows;
                if (!done) ids.resize(before);
            }
            if (!done) {
                Statement found(db_,
                                "SELECT id, created_at FROM clips WHERE deleted = 0 AND +name IS "
                                "NULL AND +pinned = 0 AND (" +
                                    narrowing.sql + ")");
                narrowing.bindTo(found, 1);
                std::vector<ScopedHit> recent;
                while (found.step() == SQLITE_ROW) {
                    const int64_t id = found.integer(0);
                    if (isMatch(id)) recent.push_back({id, false, false, found.real(1)});
                }
                std::stable_sort(recent.begin(), recent.end(), byOrder);
                for (const ScopedHit& hit : recent) {
                    if (ids.size() >= wanted) break;
                    ids.push_back(hit.id);
                }
            }
        }
    }
    if (ids.size() > wanted) ids.resize(wanted);
    return clips(ids);
}

void ClipStore::createQueryIndexes() {
    // Partial indexes that hold every column their reads need (the scope's column, then what
    // tells a history clip and its time), so that none of them visits the table's rows:
    //   the tag counts (deleted clips included, as the counts want);
    //   the kind counts and the kind scope, for the kinds other than text (text clips, most
    //   captures, are left out, so that a capture and the count pruning do not pay for it);
    //   the pinboard counts and the pinboard scope.
    // Each holds only rows that captures rarely make; an index over every capture (by source
    // app, say) would cost each insert a fifth more.
    for (const char* sql : {
             "CREATE INDEX IF NOT EXISTS clips_tag_rows ON clips(tags) WHERE tags IS NOT NULL;",
             "CREATE INDEX IF NOT EXISTS clips_other_kinds ON clips(kind, name, pinned, "
             "created_at) "
             "WHERE deleted = 0 AND kind <> 'text';",
             "CREATE INDEX IF NOT EXISTS clips_folders ON clips(folder_id, created_at, name, "
             "pinned) WHERE deleted = 0 AND folder_id IS NOT NULL;",
         }) {
        // On a schema whose ladder stopped early a column may be missing; the index then
        // waits for the next start, as the other partial indexes do.
        if (db_) sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    }
}

}  // namespace core
