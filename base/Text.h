#pragma once
// UTF-8 text helpers over ICU. Every function takes and returns UTF-8; invalid input bytes are
// treated as U+FFFD. Pure functions, safe from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base::text {

// Removes Unicode White_Space (which includes line breaks) at both ends.
std::string trimWhitespace(std::string_view s);
// Removes space separators (general category Zs) and tab at both ends; keeps line breaks.
std::string trimSpacesAndTabs(std::string_view s);

// Default (root-locale) case mappings: the same in every locale ("straße" -> "STRASSE").
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// Canonical composition (NFC).
std::string nfc(std::string_view s);
// Equality and containment under canonical equivalence.
bool canonicallyEqual(std::string_view a, std::string_view b);
bool containsCanonical(std::string_view haystack, std::string_view needle);

// Extended grapheme clusters: a family emoji or "e" + combining accent counts as one.
std::size_t graphemeCount(std::string_view s);
std::vector<std::string> graphemes(std::string_view s);
// The first maxClusters grapheme clusters of s.
std::string truncateGraphemes(std::string_view s, std::size_t maxClusters);

// Full case folding, then comparison: <0, 0, >0.
int compareCaseFolded(std::string_view a, std::string_view b);
std::string caseFold(std::string_view s);

// The decimal digit value (0-9) of any Unicode decimal digit (Nd), else none.
std::optional<int> digitValue(char32_t codePoint);

bool isValidUtf8(std::string_view s);
// Replaces every ill-formed sequence with U+FFFD.
std::string repairUtf8(std::string_view s);

// Code point conversion (invalid sequences become U+FFFD).
std::u32string toCodePoints(std::string_view s);
std::string fromCodePoints(std::u32string_view s);
std::string fromCodePoint(char32_t c);

}  // namespace base::text
