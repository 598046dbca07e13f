#include "core/Placeholders.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "base/Regex.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"

namespace core {

namespace {

using Attributes = std::map<std::string, std::string, std::less<>>;

// ICU patterns, compiled once. Without options \d and \w are Unicode classes and the name is
// lower-case ASCII only, so "{Date}" is no placeholder.
const base::Regex& placeholderPattern() {
    static const base::Regex pattern(R"(\{([a-z]+)([^}|]*)((?:\|[^}|]*)*)\})");
    return pattern;
}

const base::Regex& attributePattern() {
    static const base::Regex pattern(R"re((\w+)=(?:"([^"]*)"|(\S+)))re");
    return pattern;
}

const base::Regex& offsetTermPattern() {
    static const base::Regex pattern(R"(([+-]?\d+)([dhmMy]))");
    return pattern;
}

// A signed decimal integer written with an optional sign and ASCII digits only, within the
// 64-bit range; anything else (digits of another script, too long, stray characters) is none.
std::optional<int64_t> parseInt64(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Read the magnitude as unsigned so that the most negative value is representable.
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        if (magnitude == maxPositive + 1) return std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<int64_t>(magnitude);
}

int64_t saturatingAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

Attributes parseAttributes(std::string_view text) {
    Attributes attributes;
    for (const base::Regex::Match& match : attributePattern().allMatches(text)) {
        const bool quoted = match.groups[2].matched;
        // A later key replaces an earlier one.
        attributes[match.groups[1].text] = quoted ? match.groups[2].text : match.groups[3].text;
    }
    return attributes;
}

std::optional<std::string> attribute(const Attributes& attributes, std::string_view key) {
    const auto it = attributes.find(key);
    if (it == attributes.end()) return std::nullopt;
    return it->second;
}

// The user's locale for dates, by POSIX precedence (LC_ALL, then LC_TIME, then LANG). ICU's own
// default follows LC_MESSAGES, which is the wrong category for date formats.
icu::Locale userLocale() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string_view id(value);
        if (id == "C" || id == "POSIX" || id.starts_with("C.")) break;
        // "de_DE.UTF-8@euro": the code set and the modifier say nothing about date formats.
        id = id.substr(0, id.find_first_of(".@"));
        icu::Locale locale(std::string(id).c_str());
        if (!locale.isBogus()) return locale;
        break;
    }
    return icu::Locale::getDefault();
}

}  // namespace

std::string Placeholders::userLocaleId() {
    return userLocale().getName();
}

namespace {

icu::Locale localeFor(const Placeholders::DateContext& dates) {
    if (dates.locale.empty()) return userLocale();
    return icu::Locale(dates.locale.c_str());
}

std::unique_ptr<icu::TimeZone> timeZoneFor(const Placeholders::DateContext& dates) {
    if (dates.timeZone.empty())
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(dates.timeZone)));
}

// Calendar offsets are bounded before they reach ICU: Calendar::add takes 32-bit amounts and,
// being lenient, turns results outside its range into absurd dates without an error. Each unit
// may shift by at most about a million years; past that the calendar "cannot produce a date"
// and the current time is used. Five units at the bound together stay inside ICU's range.
constexpr int64_t kMaxOffsetYears = 1'000'000;
constexpr int64_t kMaxOffsetMonths = kMaxOffsetYears * 12;
constexpr int64_t kMaxOffsetDays = kMaxOffsetYears * 366;
constexpr int64_t kMaxOffsetHours = kMaxOffsetDays * 24;
constexpr int64_t kMaxOffsetMinutes = kMaxOffsetHours * 60;

bool within(int64_t value, int64_t bound) {
    return value >= -bound && value <= bound;
}

// The point in time (ICU milliseconds) shifted by the offset text's terms, in the calendar of
// the user's locale and time zone.
UDate offsetDate(const std::optional<std::string>& offsetText, UDate now, const icu::Locale& locale,
                 const icu::TimeZone& zone) {
    if (!offsetText) return now;

    int64_t years = 0, months = 0, days = 0, hours = 0, minutes = 0;
    for (const base::Regex::Match& term : offsetTermPattern().allMatches(*offsetText)) {
        // \d also matches digits of other scripts; those, and numbers past 64 bits, count as 0.
        const int64_t amount = parseInt64(term.groups[1].text).value_or(0);
        switch (term.groups[2].text.front()) {
            case 'y':
                years = saturatingAdd(years, amount);
                break;
            case 'M':
                months = saturatingAdd(months, amount);
                break;
            case 'd':
                days = saturatingAdd(days, amount);
                break;
            case 'h':
                hours = saturatingAdd(hours, amount);
                break;
            case 'm':
                minutes = saturatingAdd(minutes, amount);
                break;
            default:
                break;
        }
    }
    if (!within(years, kMaxOffsetYears) || !within(months, kMaxOffsetMonths) ||
        !within(days, kMaxOffsetDays) || !within(hours, kMaxOffsetHours) ||
        !within(minutes, kMaxOffsetMinutes)) {
        return now;
    }

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone, locale, status));
    if (U_FAILURE(status) || !calendar) return now;
    calendar->setTime(now, status);
    // Larger units first, as a calendar adds date components; days keep the wall-clock time
    // across daylight-saving changes, hours and minutes are elapsed time.
    calendar->add(UCAL_YEAR, static_cast<int32_t>(years), status);
    calendar->add(UCAL_MONTH, static_cast<int32_t>(months), status);
    calendar->add(UCAL_DATE, static_cast<int32_t>(days), status);
    if (U_FAILURE(status)) return now;
    const double elapsedMinutes = static_cast<double>(hours) * 60.0 + static_cast<double>(minutes);
    UDate shifted = calendar->getTime(status) + elapsedMinutes * 60'000.0;
    if (U_FAILURE(status) || !std::isfinite(shifted)) return now;
    return shifted;
}

std::optional<std::string> formatDate(std::string_view name, const Attributes& attributes,
                                      double nowSeconds, const Placeholders::DateContext& dates) {
    const icu::Locale locale = localeFor(dates);
    const std::unique_ptr<icu::TimeZone> zone = timeZoneFor(dates);
    if (!zone) return std::nullopt;

    std::unique_ptr<icu::DateFormat> formatter;
    UErrorCode status = U_ZERO_ERROR;
    if (const auto pattern = attribute(attributes, "format")) {
        formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(*pattern),
                                                            locale, status);
    } else if (name == "date") {
        formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    } else if (name == "time") {
        formatter.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    } else {
        formatter.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                                icu::DateFormat::kShort, locale));
    }
    if (U_FAILURE(status) || !formatter) return std::nullopt;
    formatter->setTimeZone(*zone);

    const UDate when =
        offsetDate(attribute(attributes, "offset"), nowSeconds * 1000.0, locale, *zone);
    icu::UnicodeString out;
    formatter->format(when, out, nullptr, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> resolve(std::string_view name, const Attributes& attributes,
                                   const base::Clock& clock,
                                   const Placeholders::DateContext& dates) {
    if (name == "date" || name == "time" || name == "datetime") {
        return formatDate(name, attributes, clock.now(), dates);
    }
    if (name == "clipboard") return Placeholders::clipboardProvider();
    if (name == "stowbox") {
        const auto offset = attribute(attributes, "offset");
        const int64_t n = offset ? parseInt64(*offset).value_or(0) : 0;
        return Placeholders::stowboxProvider(n);
    }
    if (name == "uuid") return base::newUuidUpper();
    return std::nullopt;
}

// RFC 3986 query characters: unreserved, sub-delimiters, ':', '@', '/' and '?'.
bool allowedInQuery(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@/?").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

std::string percentEncode(const std::string& value) {
    // Bytes that are not UTF-8 have no character to encode: the value stays as it was.
    if (!base::text::isValidUtf8(value)) return value;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (allowedInQuery(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string applyPipe(std::string_view pipe, std::string value) {
    if (pipe == "trim") return base::text::trimWhitespace(value);
    if (pipe == "uppercase") return base::text::toUpper(value);
    if (pipe == "lowercase") return base::text::toLower(value);
    if (pipe == "percent-encode") return percentEncode(value);
    return value;
}

std::vector<std::string> parsePipes(std::string_view text) {
    std::vector<std::string> pipes;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t bar = text.find('|', pos);
        if (bar == std::string_view::npos) bar = text.size();
        std::string piece = base::text::trimSpacesAndTabs(text.substr(pos, bar - pos));
        if (!piece.empty()) pipes.push_back(std::move(piece));
        pos = bar + 1;
    }
    return pipes;
}

std::string defaultStowboxProvider(int64_t n) {
    // fetchHistory takes an int: an offset that far out is past the end of any history.
    if (n < 0 || n >= std::numeric_limits<int>::max()) return {};
    std::vector<ClipItem> clips = ClipStore::shared().fetchHistory(static_cast<int>(n + 1));
    if (clips.size() <= static_cast<std::size_t>(n)) return {};
    return std::move(clips[static_cast<std::size_t>(n)].text);
}

}  // namespace

SharedFunction<std::string()> Placeholders::clipboardProvider{[] { return std::string(); }};
SharedFunction<std::string(int64_t)> Placeholders::stowboxProvider{defaultStowboxProvider};

std::string Placeholders::expand(std::string_view text, const base::Clock& clock,
                                 const DateContext& dates) {
    if (text.find('{') == std::string_view::npos) return std::string(text);
    // Every match ends at a closing brace, and after a name anything up to the next closing
    // brace belongs to the placeholder, so no match can start after the last one. Searching
    // only up to it gives the same matches and keeps a long tail of "{a{a{a..." from making
    // each of its openings scan to the end of the text.
    const std::size_t lastClose = text.rfind('}');
    if (lastClose == std::string_view::npos) return std::string(text);

    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    for (const base::Regex::Match& match :
         placeholderPattern().allMatches(text.substr(0, lastClose + 1))) {
        result.append(text.substr(copied, match.begin() - copied));
        copied = match.end();

        const Attributes attributes = parseAttributes(match.groups[2].text);
        std::string value =
            resolve(match.groups[1].text, attributes, clock, dates).value_or(match.text());
        for (const std::string& pipe : parsePipes(match.groups[3].text)) {
            value = applyPipe(pipe, std::move(value));
        }
        result.append(value);
    }
    result.append(text.substr(copied));
    return result;
}

}  // namespace core
