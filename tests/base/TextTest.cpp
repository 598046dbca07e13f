#include "base/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace base::text;

struct TrimCase {
    const char* name;
    std::string input;
    std::string whitespace;     // trimWhitespace
    std::string spacesAndTabs;  // trimSpacesAndTabs
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, TrimsTheRightCharacterSet) {
    const TrimCase& c = GetParam();
    EXPECT_EQ(trimWhitespace(c.input), c.whitespace);
    EXPECT_EQ(trimSpacesAndTabs(c.input), c.spacesAndTabs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    testing::Values(TrimCase{"Empty", "", "", ""}, TrimCase{"OnlySpaces", "   ", "", ""},
                    TrimCase{"InnerSpaceKept", "  a b  ", "a b", "a b"},
                    TrimCase{"LineBreaksOnlyWhitespace", "\n\ta\r\n", "a", "\n\ta\r\n"},
                    TrimCase{"TabAndSpaces", "\t a \t", "a", "a"},
                    TrimCase{"NoBreakSpace", "\u00A0x\u00A0", "x", "x"},
                    TrimCase{"IdeographicSpace", "\u3000\u65E5\u3000", "\u65E5", "\u65E5"},
                    TrimCase{"NarrowNoBreakSpace", "\u202Fy", "y", "y"},
                    TrimCase{"LineSeparatorIsNotZs", "\u2028z\u2028", "z", "\u2028z\u2028"},
                    TrimCase{"NextLine", "\u0085q", "q", "\u0085q"},
                    // U+200B is neither White_Space nor Zs.
                    TrimCase{"ZeroWidthSpaceKept", "\u200Bw", "\u200Bw", "\u200Bw"},
                    TrimCase{"MultibyteAtEnd", "é ", "é", "é"},
                    TrimCase{"InvalidBytesRepaired", " \xFF ", "\uFFFD", "\uFFFD"}),
    [](const auto& p) { return std::string(p.param.name); });

struct CaseMapping {
    const char* name;
    std::string input;
    std::string lower;
    std::string upper;
    std::string folded;
};

class CaseMappingTest : public testing::TestWithParam<CaseMapping> {};

TEST_P(CaseMappingTest, RootLocaleMappings) {
    const CaseMapping& c = GetParam();
    EXPECT_EQ(toLower(c.input), c.lower);
    EXPECT_EQ(toUpper(c.input), c.upper);
    EXPECT_EQ(caseFold(c.input), c.folded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaseMappingTest,
    testing::Values(CaseMapping{"Ascii", "Hello", "hello", "HELLO", "hello"},
                    CaseMapping{"SharpS", "straße", "straße", "STRASSE", "strasse"},
                    // Root locale: no Turkish dotless i, whatever the process locale.
                    CaseMapping{"DottedCapitalI", "İ", "i\u0307", "İ", "i\u0307"},
                    CaseMapping{"PlainI", "i", "i", "I", "i"},
                    CaseMapping{"FinalSigma", "ΟΔΟΣ", "οδος", "ΟΔΟΣ", "οδοσ"},
                    CaseMapping{"Ligature", "ﬁ", "ﬁ", "FI", "fi"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextCanonical, NfcComposes) {
    EXPECT_EQ(nfc("e\u0301"), "\u00E9");
    EXPECT_EQ(nfc("\u00E9"), "\u00E9");
    // Canonical reordering of combining marks.
    EXPECT_EQ(nfc("a\u0301\u0323"), nfc("a\u0323\u0301"));
    EXPECT_EQ(nfc("\xC3"), "\uFFFD");
}

TEST(TextCanonical, EqualityUnderCanonicalEquivalence) {
    EXPECT_TRUE(canonicallyEqual("caf\u00E9", "cafe\u0301"));
    EXPECT_TRUE(canonicallyEqual("\u212B", "\u00C5"));  // Angstrom sign
    EXPECT_FALSE(canonicallyEqual("cafe", "caf\u00E9"));
    // Compatibility equivalents are not canonical equivalents.
    EXPECT_FALSE(canonicallyEqual("ﬁ", "fi"));
}

struct ContainsCase {
    const char* name;
    std::string haystack;
    std::string needle;
    bool contains;
};

class ContainsTest : public testing::TestWithParam<ContainsCase> {};

TEST_P(ContainsTest, ContainmentUnderCanonicalEquivalence) {
    const ContainsCase& c = GetParam();
    EXPECT_EQ(containsCanonical(c.haystack, c.needle), c.contains);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContainsTest,
    testing::Values(ContainsCase{"Plain", "hello world", "o w", true},
                    ContainsCase{"Absent", "hello", "xyz", false},
                    ContainsCase{"EmptyNeedle", "abc", "", true},
                    ContainsCase{"ComposedInDecomposed", "cafe\u0301 au lait", "caf\u00E9", true},
                    ContainsCase{"DecomposedInComposed", "caf\u00E9", "e\u0301", true},
                    ContainsCase{"BaseLetterIsNotTheAccentedOne", "caf\u00E9", "cafe", false},
                    ContainsCase{"BaseLetterBeforeCombiningMark", "cafe\u0301", "cafe", false},
                    ContainsCase{"FamilyMemberNotInFamily",
                                 "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F468", false},
                    ContainsCase{"LaterOccurrenceOnBoundary", "e\u0301 e", "e", true}),
    [](const auto& p) { return std::string(p.param.name); });

struct GraphemeCase {
    const char* name;
    std::string input;
    std::size_t count;
};

class GraphemeTest : public testing::TestWithParam<GraphemeCase> {};

TEST_P(GraphemeTest, CountsExtendedClusters) {
    const GraphemeCase& c = GetParam();
    EXPECT_EQ(graphemeCount(c.input), c.count);
    auto clusters = graphemes(c.input);
    EXPECT_EQ(clusters.size(), c.count);
    std::string joined;
    for (const auto& g : clusters) joined += g;
    EXPECT_EQ(joined, repairUtf8(c.input));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphemeTest,
    testing::Values(GraphemeCase{"Empty", "", 0}, GraphemeCase{"Ascii", "abc", 3},
                    GraphemeCase{"CombiningAccent", "e\u0301x", 2},
                    GraphemeCase{"FamilyEmoji", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},
                    GraphemeCase{"FlagPair", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},
                    GraphemeCase{"SkinTone", "\U0001F44D\U0001F3FD!", 2},
                    GraphemeCase{"CrLf", "a\r\nb", 3}, GraphemeCase{"Hangul", "\u1100\u1161", 1},
                    GraphemeCase{"InvalidByteIsOne",
                                 "a\xFF"
                                 "b",
                                 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextGraphemes, TruncateKeepsWholeClusters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string s = "a" + family + "e\u0301z";
    EXPECT_EQ(truncateGraphemes(s, 0), "");
    EXPECT_EQ(truncateGraphemes(s, 1), "a");
    EXPECT_EQ(truncateGraphemes(s, 2), "a" + family);
    EXPECT_EQ(truncateGraphemes(s, 3), "a" + family + "e\u0301");
    EXPECT_EQ(truncateGraphemes(s, 4), s);
    EXPECT_EQ(truncateGraphemes(s, 100), s);
}

TEST(TextCaseFold, ComparesFoldedText) {
    EXPECT_EQ(compareCaseFolded("STRASSE", "straße"), 0);
    EXPECT_EQ(compareCaseFolded("Hello", "hELLO"), 0);
    EXPECT_EQ(compareCaseFolded("CAF\u00C9", "cafe\u0301"), 0);
    EXPECT_LT(compareCaseFolded("apple", "Banana"), 0);
    EXPECT_GT(compareCaseFolded("b", "A"), 0);
}

struct DigitCase {
    const char* name;
    char32_t codePoint;
    std::optional<int> value;
};

class DigitTest : public testing::TestWithParam<DigitCase> {};

TEST_P(DigitTest, DecimalDigitValue) {
    EXPECT_EQ(digitValue(GetParam().codePoint), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DigitTest,
    testing::Values(DigitCase{"AsciiZero", U'0', 0}, DigitCase{"AsciiNine", U'9', 9},
                    DigitCase{"ArabicIndicZero", U'\u0660', 0},
                    DigitCase{"ArabicIndicSeven", U'\u0667', 7},
                    DigitCase{"ExtendedArabicIndicFour", U'\u06F4', 4},
                    DigitCase{"DevanagariFive", U'\u096B', 5},
                    DigitCase{"FullwidthThree", U'\uFF13', 3},
                    DigitCase{"MathBoldEight", U'\U0001D7D6', 8},
                    // Numbers that are not decimal digits (No, Nl) have no digit value.
                    DigitCase{"SuperscriptTwo", U'\u00B2', std::nullopt},
                    DigitCase{"RomanNumeralOne", U'\u2160', std::nullopt},
                    DigitCase{"Letter", U'a', std::nullopt},
                    DigitCase{"BeyondUnicode", 0x110000, std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

struct Utf8Case {
    const char* name;
    std::string input;
    bool valid;
    std::string repaired;
};

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, ValidatesAndRepairs) {
    const Utf8Case& c = GetParam();
    EXPECT_EQ(isValidUtf8(c.input), c.valid);
    EXPECT_EQ(repairUtf8(c.input), c.repaired);
    EXPECT_TRUE(isValidUtf8(repairUtf8(c.input)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    testing::Values(Utf8Case{"Ascii", "abc", true, "abc"},
                    Utf8Case{"FourByte", "\U0001F600", true, "\U0001F600"},
                    Utf8Case{"EmbeddedNul", std::string("a\0b", 3), true, std::string("a\0b", 3)},
                    Utf8Case{"LoneContinuation",
                             "a\x80"
                             "b",
                             false,
                             "a\uFFFD"
                             "b"},
                    Utf8Case{"TruncatedSequence", "x\xE2\x82", false, "x\uFFFD"},
                    Utf8Case{"OverlongSlash", "\xC0\xAF", false, "\uFFFD\uFFFD"},
                    Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"BeyondMaxCodePoint", "\xF4\x90\x80\x80", false,
                             "\uFFFD\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"InvalidLeadFF", "\xFF", false, "\uFFFD"},
                    Utf8Case{"ValidAfterInvalid", "\xFE\u00E9", false, "\uFFFD\u00E9"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextCodePoints, RoundTripAndReplacement) {
    const std::string s = "a\u00E9\u65E5\U0001F600";
    EXPECT_EQ(toCodePoints(s), (std::u32string{U'a', U'\u00E9', U'\u65E5', U'\U0001F600'}));
    EXPECT_EQ(fromCodePoints(toCodePoints(s)), s);
    EXPECT_EQ(toCodePoints("\xFF"
                           "a"),
              (std::u32string{0xFFFD, U'a'}));
    EXPECT_EQ(fromCodePoint(0xD800), "\uFFFD");
    EXPECT_EQ(fromCodePoint(0x110000), "\uFFFD");
    EXPECT_EQ(fromCodePoint(U'\u20AC'), "\u20AC");
}

}  // namespace
