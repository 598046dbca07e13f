// The reading operations of ClipStore: lists, search, lookups and counts. None of them
// changes the database or posts a notification.
#include <algorithm>
#include <map>
#include <memory>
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

// The select list with every column prefixed by the alias "c.", for the full-text join.
std::string aliasedColumns(const char* columns) {
    std::string result;
    std::string_view rest(columns);
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        if (!result.empty()) result += ", ";
        result += "c.";
        result += piece;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return result;
}

// Each space-separated piece becomes a quoted FTS5 string with a prefix mark, so that every
// operator word, column filter or bracket inside the query stays literal text.
std::string matchExpression(std::string_view query) {
    std::string expression;
    size_t start = 0;
    while (start <= query.size()) {
        size_t space = query.find(' ', start);
        if (space == std::string_view::npos) space = query.size();
        if (space > start) {
            if (!expression.empty()) expression += ' ';
            expression += '"';
            for (char c : query.substr(start, space - start)) {
                if (c == '"') expression += '"';
                expression += c;
            }
            expression += "\"*";
        }
        start = space + 1;
    }
    return expression;
}

}  // namespace

std::vector<ClipItem> ClipStore::rows(sqlite3_stmt* raw) {
    std::vector<ClipItem> items;
    if (!raw) return items;
    // Adopt the statement so that it is finalised on every path.
    struct Adopt {
        sqlite3_stmt* s;
        ~Adopt() { sqlite3_finalize(s); }
    } adopt{raw};
    while (sqlite3_step(raw) == SQLITE_ROW) {
        auto text = [raw](int column) -> std::optional<std::string> {
            const unsigned char* value = sqlite3_column_text(raw, column);
            if (!value) return std::nullopt;
            std::string_view view(reinterpret_cast<const char*>(value));
            if (base::text::isValidUtf8(view)) return std::string(view);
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
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<ClipItem> ClipStore::fetchHistoryLocked(int limit) {
    Statement statement(db_, std::string("SELECT ") + kColumns +
                                 " FROM clips WHERE name IS NULL AND deleted = 0 ORDER BY pinned "
                                 "DESC, created_at DESC LIMIT " +
                                 sqlNumber(static_cast<int64_t>(limit)));
    return rows(statement.release());
}

std::vector<ClipItem> ClipStore::fetchSnippetsLocked() {
    Statement statement(db_, std::string("SELECT ") + kColumns +
                                 " FROM clips WHERE name IS NOT NULL AND deleted = 0 ORDER BY "
                                 "folder_id, name COLLATE NOCASE");
    return rows(statement.release());
}

std::optional<ClipItem> ClipStore::clipLocked(int64_t id) {
    Statement statement(db_, std::string("SELECT ") + kColumns + " FROM clips WHERE id = " +
                                 sqlNumber(id));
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
// first, then pinned clips, then the newest. Sorting every match by creation time would cost
// time in proportion to the matches (tens of milliseconds for a common word at 100,000 clips),
// so the plain history clips are read in id order instead, which the index streams, newest id
// first: creation times follow the ids except for clips whose time moved later (a repeated
// copy) or came from elsewhere (sync, import). Those are found through the history index
// among the clips newer than the last one read, so the result is the same as the full sort.
std::vector<ClipItem> ClipStore::fullTextLocked(const std::string& expression, int limit) {
    if (limit == 0) return {};
    const std::string columns = aliasedColumns(kColumns);
    // A negative limit means no limit to SQLite; the history part then reads every match.
    const std::string limitText = sqlNumber(static_cast<int64_t>(limit));

    // Snippets and pinned clips: few, each tested against the index by its id.
    Statement marked(db_, "SELECT " + columns +
                              "\nFROM clips c CROSS JOIN clips_fts f ON f.rowid = c.id\n"
                              "WHERE c.deleted = 0 AND (c.name IS NOT NULL OR c.pinned = 1) AND "
                              "clips_fts MATCH ?\nORDER BY (c.name IS NOT NULL) DESC, c.pinned DESC, "
                              "c.created_at DESC LIMIT " + limitText);
    marked.bind(1, std::string_view(expression));
    std::vector<ClipItem> result = rows(marked.release());
    if (limit > 0 && result.size() >= static_cast<size_t>(limit)) return result;
    const int64_t wanted = limit < 0 ? -1 : limit - static_cast<int64_t>(result.size());

    const std::string history = "c.deleted = 0 AND c.name IS NULL AND c.pinned = 0";
    Statement streamed(db_, "SELECT " + columns +
                                "\nFROM clips_fts f CROSS JOIN clips c ON c.id = f.rowid\n"
                                "WHERE clips_fts MATCH ? AND " + history +
                                "\nORDER BY f.rowid DESC LIMIT " + sqlNumber(wanted));
    streamed.bind(1, std::string_view(expression));
    std::vector<ClipItem> recent = rows(streamed.release());
    if (wanted > 0 && recent.size() == static_cast<size_t>(wanted)) {
        Time oldest = recent.front().createdAt;
        int64_t lowestId = recent.front().id;
        for (const auto& item : recent) {
            oldest = std::min(oldest, item.createdAt);
            lowestId = std::min(lowestId, item.id);
        }
        Statement moved(db_, "SELECT " + columns +
                                 "\nFROM clips c CROSS JOIN clips_fts f ON f.rowid = c.id\n"
                                 "WHERE " + history + " AND c.created_at > " + sqlNumber(oldest) +
                                 " AND c.id < " + sqlNumber(lowestId) + " AND clips_fts MATCH ?");
        moved.bind(1, std::string_view(expression));
        auto late = rows(moved.release());
        recent.insert(recent.end(), std::make_move_iterator(late.begin()),
                      std::make_move_iterator(late.end()));
    }
    std::stable_sort(recent.begin(), recent.end(),
                     [](const ClipItem& a, const ClipItem& b) { return a.createdAt > b.createdAt; });
    if (wanted >= 0 && recent.size() > static_cast<size_t>(wanted)) recent.resize(static_cast<size_t>(wanted));
    result.insert(result.end(), std::make_move_iterator(recent.begin()),
                  std::make_move_iterator(recent.end()));
    return result;
}

std::vector<ClipItem> ClipStore::search(const std::string& rawQuery, int limit) {
    Operation operation(*this);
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
    std::vector<ClipItem> front;
    for (auto& snippet : fetchSnippetsLocked()) {
        const bool matches =
            (snippet.name && base::text::containsCanonical(base::text::toLower(*snippet.name), lowered)) ||
            (snippet.keyword &&
             base::text::containsCanonical(base::text::toLower(*snippet.keyword), lowered));
        if (matches && ids.insert(snippet.id).second) front.push_back(std::move(snippet));
    }

    std::string_view tag(lowered);
    if (!tag.empty() && tag.front() == '#') tag.remove_prefix(1);
    if (!tag.empty()) {
        Statement statement(db_, std::string("SELECT ") + kColumns +
                                     " FROM clips WHERE tags IS NOT NULL AND tags LIKE ? AND deleted = 0\n"
                                     "ORDER BY created_at DESC LIMIT " +
                                     sqlNumber(static_cast<int64_t>(limit)));
        statement.bind(1, std::string_view("%" + std::string(tag) + "%"));
        for (auto& item : rows(statement.release())) {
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
    Statement statement(db_, "SELECT kind, COUNT(*) FROM clips WHERE deleted = 0\n"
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
    Statement statement(db_, "SELECT source_app, source_bundle_id, COUNT(*) FROM clips\n"
                             "WHERE deleted = 0 AND source_app IS NOT NULL\n"
                             "GROUP BY source_app ORDER BY COUNT(*) DESC LIMIT " +
                                 sqlNumber(static_cast<int64_t>(limit)));
    std::vector<SourceAppCount> result;
    while (statement.step() == SQLITE_ROW) {
        result.push_back({statement.text(0).value_or(std::string()), statement.text(1),
                          statement.integer(2)});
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

}  // namespace core
