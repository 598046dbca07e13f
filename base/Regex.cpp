#include "base/Regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unicode/utypes.h>

#include <fmt/format.h>

namespace base {

namespace {

// The input in UTF-16 for ICU, with the UTF-8 byte offset of every UTF-16 index (one extra
// entry for the end) so that match positions can be reported in bytes of the caller's text.
// Ill-formed bytes become U+FFFD and keep their own byte offsets.
struct Input {
    icu::UnicodeString text;
    std::vector<std::size_t> byteOffset;

    explicit Input(std::string_view s) {
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        byteOffset.reserve(s.size() + 1);
        std::size_t i = 0;
        while (i < s.size()) {
            std::size_t start = i;
            UChar32 c;
            U8_NEXT(p, i, s.size(), c);
            if (c < 0) c = 0xFFFD;
            text.append(c);
            byteOffset.push_back(start);
            if (c > 0xFFFF) byteOffset.push_back(start);  // the trail surrogate
        }
        byteOffset.push_back(s.size());
    }

    std::size_t bytes(int32_t utf16Index) const {
        if (utf16Index < 0) return 0;
        auto index = static_cast<std::size_t>(utf16Index);
        return index < byteOffset.size() ? byteOffset[index] : byteOffset.back();
    }
};

std::string errorText(UErrorCode status, const UParseError& parse) {
    return fmt::format("{} at line {}, offset {}", u_errorName(status), parse.line, parse.offset);
}

}  // namespace

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::string error;

    // Each call gets its own matcher; RegexPattern::matcher is const and thread-safe, and the
    // matcher borrows `input`, which the caller keeps alive for the matcher's whole life.
    std::unique_ptr<icu::RegexMatcher> matcher(const Input& input) const {
        if (!pattern) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(input.text, status));
        if (U_FAILURE(status)) return nullptr;
        return m;
    }
};

namespace {

Regex::Match makeMatch(icu::RegexMatcher& matcher, const Input& input, std::string_view text) {
    Regex::Match match;
    const int32_t groupCount = matcher.groupCount();
    match.groups.resize(static_cast<std::size_t>(groupCount) + 1);
    for (int32_t g = 0; g <= groupCount; ++g) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t start = matcher.start(g, status);
        int32_t end = matcher.end(g, status);
        if (U_FAILURE(status) || start < 0) continue;  // group did not take part
        Regex::Group& group = match.groups[static_cast<std::size_t>(g)];
        group.matched = true;
        group.begin = input.bytes(start);
        group.end = input.bytes(end);
        group.text = std::string(text.substr(group.begin, group.end - group.begin));
    }
    return match;
}

}  // namespace

Regex::Regex(std::string_view pattern, uint32_t flags) : impl_(std::make_unique<Impl>()) {
    uint32_t icuFlags = 0;
    if (flags & kCaseInsensitive) icuFlags |= UREGEX_CASE_INSENSITIVE;
    if (flags & kMultiline) icuFlags |= UREGEX_MULTILINE;
    if (flags & kDotAll) icuFlags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse{};
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, icuFlags, parse, status));
    if (U_FAILURE(status) || !compiled) {
        impl_->error = errorText(status, parse);
        return;
    }
    impl_->pattern = std::move(compiled);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::valid() const {
    return impl_ && impl_->pattern;
}

const std::string& Regex::error() const {
    static const std::string kMovedFrom = "moved-from regex";
    return impl_ ? impl_->error : kMovedFrom;
}

bool Regex::fullMatch(std::string_view text) const {
    if (!valid()) return false;
    Input input(text);
    auto matcher = impl_->matcher(input);
    if (!matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool matched = matcher->matches(status);
    return U_SUCCESS(status) && matched;
}

bool Regex::search(std::string_view text) const {
    if (!valid()) return false;
    Input input(text);
    auto matcher = impl_->matcher(input);
    if (!matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher->find(0, status);
    return U_SUCCESS(status) && found;
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    if (!valid()) return std::nullopt;
    Input input(text);
    auto matcher = impl_->matcher(input);
    if (!matcher) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher->find(0, status) || U_FAILURE(status)) return std::nullopt;
    return makeMatch(*matcher, input, text);
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    std::vector<Match> matches;
    if (!valid()) return matches;
    Input input(text);
    auto matcher = impl_->matcher(input);
    if (!matcher) return matches;
    // find() without an index continues after the previous match and steps over empty matches.
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        bool found = matcher->find(status);
        if (U_FAILURE(status) || !found) break;
        matches.push_back(makeMatch(*matcher, input, text));
    }
    return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    if (!valid()) return std::string(text);
    Input input(text);
    auto matcher = impl_->matcher(input);
    if (!matcher) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString with = icu::UnicodeString::fromUTF8(
        icu::StringPiece(replacement.data(), static_cast<int32_t>(replacement.size())));
    icu::UnicodeString result = matcher->replaceAll(with, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    result.toUTF8String(out);
    return out;
}

}  // namespace base
