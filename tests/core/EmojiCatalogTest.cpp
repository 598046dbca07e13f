#include "core/EmojiCatalog.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Regex.h"
#include "base/Text.h"

namespace core {
namespace {

std::vector<std::string> names(const std::vector<Emoji>& rows) {
    std::vector<std::string> result;
    for (const Emoji& row : rows) result.push_back(row.name);
    return result;
}

const Emoji& row(const std::string& name) {
    for (const Emoji& emoji : EmojiCatalog::all()) {
        if (emoji.name == name) return emoji;
    }
    ADD_FAILURE() << "no row " << name;
    return EmojiCatalog::all().front();
}

TEST(EmojiTable, RowsNamesAndKeywordsHaveTheirShape) {
    const std::vector<Emoji>& table = EmojiCatalog::all();
    ASSERT_EQ(table.size(), 481u);

    const base::Regex nameShape("^[a-z]+( [a-z]+)*$");
    const base::Regex keywordShape("^[a-z0-9]+$");
    std::set<std::string> characters, rowNames;
    std::map<std::size_t, int> rowsByKeywordCount;
    std::size_t keywordTotal = 0;
    for (const Emoji& emoji : table) {
        EXPECT_TRUE(characters.insert(emoji.character).second) << "repeated " << emoji.name;
        EXPECT_TRUE(rowNames.insert(emoji.name).second) << "repeated " << emoji.name;
        EXPECT_EQ(emoji.id(), emoji.character);
        EXPECT_TRUE(nameShape.search(emoji.name)) << emoji.name;
        EXPECT_LE(emoji.name.size(), 31u) << emoji.name;
        EXPECT_EQ(base::text::graphemeCount(emoji.character), 1u) << emoji.name;
        for (const std::string& keyword : emoji.keywords) {
            EXPECT_TRUE(keywordShape.search(keyword)) << emoji.name << ": " << keyword;
        }
        ++rowsByKeywordCount[emoji.keywords.size()];
        keywordTotal += emoji.keywords.size();
    }
    EXPECT_EQ(rowsByKeywordCount,
              (std::map<std::size_t, int>{{0, 51}, {1, 203}, {2, 156}, {3, 62}, {4, 9}}));
    EXPECT_EQ(keywordTotal, 737u);
}

TEST(EmojiTable, ThemesStartAndEndWhereExpected) {
    const std::vector<Emoji>& table = EmojiCatalog::all();
    const std::map<std::size_t, std::string> boundaries = {
        {0, "grinning face"},
        {93, "jack o lantern"},
        {94, "red heart"},
        {111, "heart with ribbon"},
        {112, "hundred points"},
        {134, "droplet"},
        {135, "thumbs up"},
        {166, "brain"},
        {167, "baby"},
        {194, "person running"},
        {195, "dog face"},
        {239, "turkey"},
        {240, "cactus"},
        {256, "bouquet"},
        {257, "red apple"},
        {278, "potato"},
        {279, "bread"},
        {320, "bottle with popping cork"},
        {321, "soccer ball"},
        {336, "puzzle piece"},
        {337, "artist palette"},
        {346, "trumpet"},
        {347, "trophy"},
        {359, "mirror ball"},
        {360, "car"},
        {378, "train"},
        {379, "house"},
        {392, "world map"},
        {393, "watch"},
        {413, "flashlight"},
        {414, "money bag"},
        {427, "old key"},
        {428, "bell"},
        {449, "wastebasket"},
        {450, "check mark button"},
        {475, "red triangle down"},
        {476, "white flag"},
        {480, "rainbow flag"},
    };
    for (const auto& [index, name] : boundaries) EXPECT_EQ(table.at(index).name, name) << index;
    EXPECT_EQ(table[0].character, "\U0001F600");
}

TEST(EmojiTable, OnlyTheListedRowsHaveSeveralCodePoints) {
    // Base code points that carry the emoji presentation selector U+FE0F.
    const std::map<std::string, char32_t> withSelector = {
        {"red heart", 0x2764},
        {"heart exclamation", 0x2763},
        {"hole", 0x1F573},
        {"sun", 0x2600},
        {"cloud", 0x2601},
        {"snowflake", 0x2744},
        {"victory hand", 0x270C},
        {"index pointing up", 0x261D},
        {"hand with fingers splayed", 0x1F590},
        {"writing hand", 0x270D},
        {"eye", 0x1F441},
        {"detective", 0x1F575},
        {"hot pepper", 0x1F336},
        {"joystick", 0x1F579},
        {"military medal", 0x1F396},
        {"reminder ribbon", 0x1F397},
        {"motorcycle", 0x1F3CD},
        {"airplane", 0x2708},
        {"world map", 0x1F5FA},
        {"keyboard", 0x2328},
        {"desktop computer", 0x1F5A5},
        {"printer", 0x1F5A8},
        {"computer mouse", 0x1F5B1},
        {"balance scale", 0x2696},
        {"hammer and wrench", 0x1F6E0},
        {"gear", 0x2699},
        {"old key", 0x1F5DD},
        {"scissors", 0x2702},
        {"pencil", 0x270F},
        {"pen", 0x1F58A},
        {"card index dividers", 0x1F5C2},
        {"wastebasket", 0x1F5D1},
        {"check box with check", 0x2611},
        {"check mark", 0x2714},
        {"multiply", 0x2716},
        {"warning", 0x26A0},
        {"recycling symbol", 0x267B},
        {"eight spoked asterisk", 0x2733},
        {"white flag", 0x1F3F3},
    };
    int multiple = 0;
    for (const Emoji& emoji : EmojiCatalog::all()) {
        const std::u32string points = base::text::toCodePoints(emoji.character);
        if (points.size() == 1) {
            EXPECT_FALSE(withSelector.contains(emoji.name)) << emoji.name;
            continue;
        }
        ++multiple;
        if (emoji.name == "rainbow flag") {
            EXPECT_EQ(points, (std::u32string{0x1F3F3, 0xFE0F, 0x200D, 0x1F308}));
        } else {
            ASSERT_TRUE(withSelector.contains(emoji.name)) << emoji.name;
            EXPECT_EQ(points, (std::u32string{withSelector.at(emoji.name), 0xFE0F})) << emoji.name;
        }
    }
    EXPECT_EQ(multiple, static_cast<int>(withSelector.size()) + 1);
}

TEST(EmojiTable, KeywordsOfTheNamedRows) {
    const std::map<std::string, std::vector<std::string>> given = {
        {"grinning face", {"smile", "happy", "grin"}},
        {"pouting face", {"angry", "mad", "rage", "red"}},
        {"red heart", {"love"}},
        {"broken heart", {"heartbreak", "sad"}},
        {"hundred points", {"100", "perfect", "score"}},
        {"dizzy", {"stars"}},
        {"star", {"favorite"}},
        {"glowing star", {"sparkle", "shine"}},
        {"cat face", {"kitten", "pet"}},
        {"bug", {"caterpillar"}},
        {"rocket", {"space", "launch", "startup"}},
        {"eight spoked asterisk", {"star"}},
    };
    for (const auto& [name, keywords] : given) EXPECT_EQ(row(name).keywords, keywords) << name;
}

TEST(EmojiRecord, SplitsKeywordsAtSpaces) {
    EXPECT_EQ(Emoji("x", "n", "  one  two three ").keywords,
              (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(Emoji("x", "n", "").keywords.empty());
    EXPECT_TRUE(Emoji("x", "n", "   ").keywords.empty());
    EXPECT_EQ(Emoji("x", "n", "a b"), Emoji("x", "n", " a  b"));
    EXPECT_NE(Emoji("x", "n", "a b"), Emoji("x", "n", "b a"));
}

struct SearchCase {
    const char* name;
    std::string query;
    int limit;
    std::vector<std::string> expected;
};

class EmojiSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(EmojiSearch, FindsRowsByScoreThenTableOrder) {
    EXPECT_EQ(names(EmojiCatalog::search(GetParam().query, GetParam().limit)), GetParam().expected);
}

const std::vector<std::string> kRed = {"red heart",       "red apple",         "red circle",
                                       "red triangle up", "red triangle down", "tired face",
                                       "hundred points",  "credit card",       "hollow red circle",
                                       "chequered flag",  "pouting face"};
const std::vector<std::string> kStar = {
    "star", "star struck", "glowing star", "eight spoked asterisk", "dizzy", "rocket"};

INSTANTIATE_TEST_SUITE_P(
    Queries, EmojiSearch,
    ::testing::Values(
        SearchCase{"Star", "star", 400, kStar},
        SearchCase{"CapitalsAndSpaces", " \tStAR  ", 400, kStar},
        SearchCase{"Heart",
                   "heart",
                   400,
                   {"heart eyes",
                    "heart exclamation",
                    "heart with arrow",
                    "heart with ribbon",
                    "smiling face with hearts",
                    "red heart",
                    "orange heart",
                    "yellow heart",
                    "green heart",
                    "blue heart",
                    "purple heart",
                    "black heart",
                    "white heart",
                    "brown heart",
                    "broken heart",
                    "two hearts",
                    "revolving hearts",
                    "beating heart",
                    "growing heart",
                    "sparkling heart"}},
        SearchCase{"Love", "love", 400, {"love you gesture", "four leaf clover", "red heart"}},
        SearchCase{"Cat", "cat", 400, {"cat face", "bug"}}, SearchCase{"Red", "red", 400, kRed},
        SearchCase{"LimitCutsTheSortedList",
                   "red",
                   6,
                   {"red heart", "red apple", "red circle", "red triangle up", "red triangle down",
                    "tired face"}},
        SearchCase{"KeywordPrefixOnly", "startu", 400, {"rocket"}},
        SearchCase{"InsideKeywordOnly", "illar", 400, {}}, SearchCase{"Nothing", "zzzq", 400, {}},
        SearchCase{"LineBreakIsNotTrimmed", "star\n", 400, {}},
        SearchCase{"ZeroLimit", "star", 0, {}}, SearchCase{"NegativeLimit", "star", -5, {}},
        SearchCase{"ExactCharacter", "\U0001F600", 400, {"grinning face"}},
        SearchCase{"ExactCharacterIgnoresLimit", "\U0001F600", 0, {"grinning face"}},
        SearchCase{
            "ExactCharacterOfSequence", "\U0001F3F3\uFE0F\u200D\U0001F308", 400, {"rainbow flag"}},
        SearchCase{"CharacterAfterSpace", " \U0001F600", 400, {}},
        SearchCase{"CharacterWithoutSelector", "\u2764", 400, {}}),
    [](const ::testing::TestParamInfo<SearchCase>& param) {
        return std::string(param.param.name);
    });

TEST(EmojiSearchEmpty, GivesTheTableInOrderUpToTheLimit) {
    const std::vector<Emoji>& table = EmojiCatalog::all();
    for (const std::string query : {"", "  ", "\t \u3000"}) {
        const std::vector<Emoji> first = EmojiCatalog::search(query, 400);
        EXPECT_EQ(first, std::vector<Emoji>(table.begin(), table.begin() + 400));
        EXPECT_EQ(EmojiCatalog::search(query, 481), table);
        EXPECT_EQ(EmojiCatalog::search(query, 100000), table);
        EXPECT_TRUE(EmojiCatalog::search(query, 0).empty());
    }
}

}  // namespace
}  // namespace core
