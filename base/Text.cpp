#include "base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

namespace base::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

const uint8_t* bytesOf(std::string_view s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Decodes the code point at s[i] and advances i. Ill-formed sequences decode as U+FFFD, each
// maximal ill-formed subpart once, which is ICU's (and the W3C's) replacement practice.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    UChar32 c;
    U8_NEXT(bytesOf(s), i, s.size(), c);
    return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

void appendCodePoint(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// ICU's UTF-8 entry points take int32_t lengths; inputs here are clip-sized, far below 2 GiB.
icu::UnicodeString toUnicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Trims from both ends every code point for which drop() is true; s must be valid UTF-8.
template <typename Predicate>
std::string trimValid(std::string_view s, Predicate drop) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t next = begin;
        char32_t c = nextCodePoint(s, next);
        if (!drop(c)) break;
        begin = next;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Valid UTF-8: step back over continuation bytes to the lead byte.
        std::size_t prev = end - 1;
        while (prev > begin && (static_cast<uint8_t>(s[prev]) & 0xC0) == 0x80) --prev;
        std::size_t next = prev;
        if (!drop(nextCodePoint(s, next))) break;
        end = prev;
    }
    return std::string(s.substr(begin, end - begin));
}

template <typename Predicate>
std::string trim(std::string_view s, Predicate drop) {
    if (isValidUtf8(s)) return trimValid(s, drop);
    std::string repaired = repairUtf8(s);
    return trimValid(repaired, drop);
}

const icu::Normalizer2* nfcInstance() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_FAILURE(status) ? nullptr : instance;
}

// NFC of valid UTF-8, straight from UTF-8 to UTF-8.
std::string nfcValid(std::string_view s) {
    const icu::Normalizer2* normalizer = nfcInstance();
    if (!normalizer) return std::string(s);
    icu::StringPiece piece(s.data(), static_cast<int32_t>(s.size()));
    UErrorCode status = U_ZERO_ERROR;
    if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(s);
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
    status = U_ZERO_ERROR;
    normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) return std::string(s);
    return out;
}

// A per-thread character (grapheme cluster) break iterator: creating one loads rules, and an
// iterator is not safe to share between threads.
icu::BreakIterator* graphemeIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) created.reset();
        return created;
    }();
    return iterator.get();
}

// Calls visit(begin, end) with the byte range of each grapheme cluster of valid UTF-8 s, until
// visit returns false.
template <typename Visitor>
void forEachGrapheme(std::string_view s, Visitor visit) {
    if (s.empty()) return;
    icu::BreakIterator* iterator = graphemeIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        // Without ICU data, fall back to one cluster per code point.
        if (utext) utext_close(utext);
        for (std::size_t i = 0; i < s.size();) {
            std::size_t start = i;
            nextCodePoint(s, i);
            if (!visit(start, i)) return;
        }
        return;
    }
    iterator->setText(utext, status);
    if (U_SUCCESS(status)) {
        int32_t start = iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
             start = end, end = iterator->next()) {
            if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(end))) break;
        }
    }
    // Detach the iterator from the UText before closing it.
    icu::UnicodeString empty;
    iterator->setText(empty);
    utext_close(utext);
}

template <typename Function>
auto withValid(std::string_view s, Function f) {
    if (isValidUtf8(s)) return f(s);
    std::string repaired = repairUtf8(s);
    return f(std::string_view(repaired));
}

}  // namespace

std::string trimWhitespace(std::string_view s) {
    return trim(s, [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; });
}

std::string trimSpacesAndTabs(std::string_view s) {
    return trim(s, [](char32_t c) {
        return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
    });
}

std::string toLower(std::string_view s) {
    icu::UnicodeString u = toUnicode(s);
    u.toLower(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string toUpper(std::string_view s) {
    icu::UnicodeString u = toUnicode(s);
    u.toUpper(icu::Locale::getRoot());
    return toUtf8(u);
}

std::string nfc(std::string_view s) {
    return withValid(s, [](std::string_view valid) { return nfcValid(valid); });
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return nfc(a) == nfc(b);
}

bool containsCanonical(std::string_view haystack, std::string_view needle) {
    // Containment counts whole characters: a match must start and end on grapheme cluster
    // boundaries of the haystack, so "cafe" is not found in "café" (with a combining accent)
    // and one member of a family emoji is not found in the family.
    if (needle.empty()) return true;
    std::string h = nfc(haystack);
    std::string n = nfc(needle);
    std::size_t position = h.find(n);
    if (position == std::string::npos) return false;
    icu::BreakIterator* iterator = graphemeIterator();
    if (iterator == nullptr) return true;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, h.data(), static_cast<int64_t>(h.size()), &status);
    if (U_FAILURE(status)) {
        if (utext) utext_close(utext);
        return true;
    }
    iterator->setText(utext, status);
    bool found = false;
    if (U_SUCCESS(status)) {
        for (; position != std::string::npos; position = h.find(n, position + 1)) {
            if (iterator->isBoundary(static_cast<int32_t>(position)) &&
                iterator->isBoundary(static_cast<int32_t>(position + n.size()))) {
                found = true;
                break;
            }
        }
    }
    icu::UnicodeString empty;
    iterator->setText(empty);
    utext_close(utext);
    return found;
}

std::size_t graphemeCount(std::string_view s) {
    return withValid(s, [](std::string_view valid) {
        std::size_t count = 0;
        forEachGrapheme(valid, [&](std::size_t, std::size_t) {
            ++count;
            return true;
        });
        return count;
    });
}

std::vector<std::string> graphemes(std::string_view s) {
    return withValid(s, [](std::string_view valid) {
        std::vector<std::string> clusters;
        forEachGrapheme(valid, [&](std::size_t begin, std::size_t end) {
            clusters.emplace_back(valid.substr(begin, end - begin));
            return true;
        });
        return clusters;
    });
}

std::string truncateGraphemes(std::string_view s, std::size_t maxClusters) {
    return withValid(s, [maxClusters](std::string_view valid) {
        std::size_t count = 0;
        std::size_t cut = 0;
        if (maxClusters > 0) {
            forEachGrapheme(valid, [&](std::size_t, std::size_t end) {
                cut = end;
                return ++count < maxClusters;
            });
        }
        return std::string(valid.substr(0, cut));
    });
}

std::string caseFold(std::string_view s) {
    icu::UnicodeString u = toUnicode(s);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(u);
}

int compareCaseFolded(std::string_view a, std::string_view b) {
    // Folding can leave text denormalised ("ǰ" folds to j + combining caron), so both sides are
    // composed after folding; canonically equivalent texts then compare equal. Byte order of
    // UTF-8 is code point order.
    std::string fa = nfcValid(caseFold(a));
    std::string fb = nfcValid(caseFold(b));
    int c = fa.compare(fb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<int> digitValue(char32_t codePoint) {
    if (codePoint > 0x10FFFF) return std::nullopt;
    UChar32 c = static_cast<UChar32>(codePoint);
    if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
    int32_t value = u_charDigitValue(c);
    if (value < 0 || value > 9) return std::nullopt;
    return value;
}

bool isValidUtf8(std::string_view s) {
    const uint8_t* p = bytesOf(s);
    std::size_t i = 0;
    while (i < s.size()) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(p, i, s.size(), c);
        if (c < 0) return false;
    }
    return true;
}

std::string repairUtf8(std::string_view s) {
    if (isValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        UChar32 c;
        U8_NEXT(bytesOf(s), i, s.size(), c);
        if (c < 0)
            appendCodePoint(out, kReplacement);
        else
            out.append(s.substr(start, i - start));
    }
    return out;
}

std::u32string toCodePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(nextCodePoint(s, i));
    return out;
}

std::string fromCodePoints(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) appendCodePoint(out, c);
    return out;
}

std::string fromCodePoint(char32_t c) {
    std::string out;
    appendCodePoint(out, c);
    return out;
}

}  // namespace base::text
