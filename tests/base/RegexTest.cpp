#include "base/Regex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using base::Regex;

TEST(Regex, InvalidPatternMatchesNothingAndSaysWhy) {
    Regex regex("(unclosed");
    EXPECT_FALSE(regex.valid());
    EXPECT_FALSE(regex.error().empty());
    EXPECT_FALSE(regex.search("(unclosed"));
    EXPECT_FALSE(regex.fullMatch(""));
    EXPECT_FALSE(regex.firstMatch("x").has_value());
    EXPECT_TRUE(regex.allMatches("x").empty());
    EXPECT_EQ(regex.replaceAll("keep", "y"), "keep");
}

struct MatchCase {
    const char* name;
    const char* pattern;
    uint32_t flags;
    std::string text;
    bool full;
    bool search;
};

class RegexMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(RegexMatchTest, FullAndPartialMatch) {
    const MatchCase& c = GetParam();
    Regex regex(c.pattern, c.flags);
    ASSERT_TRUE(regex.valid()) << regex.error();
    EXPECT_EQ(regex.fullMatch(c.text), c.full);
    EXPECT_EQ(regex.search(c.text), c.search);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegexMatchTest,
    testing::Values(MatchCase{"Literal", "abc", Regex::kNone, "abc", true, true},
                    MatchCase{"PartialOnly", "b", Regex::kNone, "abc", false, true},
                    MatchCase{"NoMatch", "z", Regex::kNone, "abc", false, false},
                    MatchCase{"CaseSensitiveByDefault", "ABC", Regex::kNone, "abc", false, false},
                    MatchCase{"CaseInsensitive", "ABC", Regex::kCaseInsensitive, "abc", true, true},
                    MatchCase{"CaseInsensitiveUnicode", "STRASSE", Regex::kCaseInsensitive,
                              "straße", true, true},
                    MatchCase{"DotStopsAtNewline", "a.b", Regex::kNone, "a\nb", false, false},
                    MatchCase{"DotAll", "a.b", Regex::kDotAll, "a\nb", true, true},
                    MatchCase{"AnchorsWholeInput", "^b$", Regex::kNone, "a\nb\nc", false, false},
                    MatchCase{"MultilineAnchors", "^b$", Regex::kMultiline, "a\nb\nc", false, true},
                    // ICU's $ also matches before a final line break.
                    MatchCase{"DollarBeforeFinalBreak", "a$", Regex::kNone, "a\n", false, true},
                    MatchCase{"UnicodeProperty", "\\p{L}+", Regex::kNone, "日本語", true, true},
                    MatchCase{"DotIsOneCodePoint", "^.$", Regex::kNone, "\U0001F600", true, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Regex, OffsetsAreUtf8Bytes) {
    Regex regex("(\\d+)(x)?");
    ASSERT_TRUE(regex.valid());
    const std::string text = "é\U0001F600 42 日7x";
    auto matches = regex.allMatches(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].text(), "42");
    EXPECT_EQ(text.substr(matches[0].begin(), matches[0].end() - matches[0].begin()), "42");
    EXPECT_EQ(matches[0].begin(), 7u);  // 2 + 4 + 1 bytes
    EXPECT_FALSE(matches[0].groups[2].matched);
    EXPECT_EQ(matches[1].text(), "7x");
    EXPECT_EQ(matches[1].begin(), text.find("7x"));
    EXPECT_EQ(matches[1].groups[1].text, "7");
    EXPECT_TRUE(matches[1].groups[2].matched);
    EXPECT_EQ(matches[1].groups[2].end, text.size());
}

TEST(Regex, InvalidBytesKeepTheirOffsets) {
    Regex regex("b");
    const std::string text =
        "a\xFF\xFE"
        "b";
    auto match = regex.firstMatch(text);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->begin(), 3u);
    EXPECT_EQ(match->end(), 4u);
}

TEST(Regex, EmptyMatchesAdvance) {
    Regex regex("x*");
    auto matches = Regex("x*").allMatches("ab");
    EXPECT_EQ(matches.size(), 3u);  // before a, before b, at the end
    EXPECT_EQ(regex.replaceAll("ab", "-"), "-a-b-");
}

TEST(Regex, ReplaceAllUsesIcuSyntax) {
    Regex regex("(\\w+)@(\\w+)");
    EXPECT_EQ(regex.replaceAll("me@host you@there", "$2 at $1"), "host at me there at you");
    EXPECT_EQ(Regex("a").replaceAll("banana", "\\$"), "b$n$n$");
    EXPECT_EQ(Regex("ß").replaceAll("straße", "ss"), "strasse");
}

TEST(Regex, MovedFromIsInvalid) {
    Regex a("a");
    Regex b(std::move(a));
    EXPECT_TRUE(b.search("cat"));
    EXPECT_FALSE(a.valid());  // NOLINT(bugprone-use-after-move): documented state
    EXPECT_FALSE(a.search("cat"));
}

TEST(Regex, SharedAcrossThreads) {
    static const Regex regex("(\\p{L}+)-(\\d+)");
    std::vector<std::thread> threads;
    std::vector<int> hits(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &hits] {
            for (int i = 0; i < 500; ++i) {
                std::string text =
                    "x " + std::string(t % 2 ? "日本" : "abc") + "-" + std::to_string(i) + " y";
                auto match = regex.firstMatch(text);
                if (match && match->groups[2].text == std::to_string(i)) ++hits[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int h : hits) EXPECT_EQ(h, 500);
}

}  // namespace
