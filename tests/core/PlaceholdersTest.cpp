#include "core/Placeholders.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/Clock.h"
#include "base/Regex.h"
#include "core/ClipStore.h"

namespace core {
namespace {

// Saturday 2026-03-07 12:00:30 in New York (EST); daylight-saving time starts the next night.
constexpr double kNow = 1'772'902'830.0;
const Placeholders::DateContext kNewYork{"en_US", "America/New_York"};

// Restores the process-wide providers and the environment after each test.
class PlaceholdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const auto clipboardDefault = Placeholders::clipboardProvider.get();
        static const auto stowboxDefault = Placeholders::stowboxProvider.get();
        defaultClipboard = clipboardDefault;
        defaultStowbox = stowboxDefault;
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* value = std::getenv(variable);
            savedEnvironment.emplace_back(variable,
                                          value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        Placeholders::clipboardProvider = defaultClipboard;
        Placeholders::stowboxProvider = defaultStowbox;
        for (const auto& [variable, value] : savedEnvironment) {
            if (value)
                setenv(variable, value->c_str(), 1);
            else
                unsetenv(variable);
        }
    }

    std::string expand(const std::string& text) {
        return Placeholders::expand(text, clock, kNewYork);
    }
    void setClipboard(std::string text) {
        Placeholders::clipboardProvider = [text] { return text; };
    }

    base::FakeClock clock{kNow};
    std::function<std::string()> defaultClipboard;
    std::function<std::string(int64_t)> defaultStowbox;
    std::vector<std::pair<const char*, std::optional<std::string>>> savedEnvironment;
};

struct ExpandCase {
    const char* name;
    std::string input;
    std::string expected;
};

class PlaceholderExpansion : public PlaceholdersTest,
                             public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(PlaceholderExpansion, Expands) {
    EXPECT_EQ(expand(GetParam().input), GetParam().expected);
}

const std::string kNarrowNoBreakSpace = "\u202F";

INSTANTIATE_TEST_SUITE_P(
    Grammar, PlaceholderExpansion,
    ::testing::Values(
        // Left as written.
        ExpandCase{"NoBraces", "plain text, no placeholders", "plain text, no placeholders"},
        ExpandCase{"BracesWithoutName", "{} { date } {1} {-}", "{} { date } {1} {-}"},
        ExpandCase{"CapitalisedName", "{Date} {DATE}", "{Date} {DATE}"},
        ExpandCase{"UnknownName", "{nosuchthing}", "{nosuchthing}"},
        ExpandCase{"Cursor", "Dear {cursor},", "Dear {cursor},"},
        ExpandCase{"UnknownNameTakesPipes", "{nosuch x=1|uppercase}", "{NOSUCH X=1|UPPERCASE}"},
        ExpandCase{"NameGluedToAttribute", "{dateformat=\"yyyy\"}", "{dateformat=\"yyyy\"}"},
        ExpandCase{"Unclosed", "{date format=yyyy", "{date format=yyyy"},
        ExpandCase{"DoubledBraces", "{{date format=yyyy}}", "{2026}"},
        // Dates in the fixed locale and zone.
        ExpandCase{"Date", "{date}", "Mar 7, 2026"},
        ExpandCase{"Time", "{time}", "12:00" + kNarrowNoBreakSpace + "PM"},
        ExpandCase{"DateTime", "{datetime}", "Mar 7, 2026, 12:00" + kNarrowNoBreakSpace + "PM"},
        ExpandCase{"QuotedFormat", "today: {date format=\"yyyy\"}", "today: 2026"},
        ExpandCase{"QuotedFormatWithSpaces", "{date format=\"EEEE, d MMMM\"}", "Saturday, 7 March"},
        ExpandCase{"FormatOnTime", "{time format=HH:mm:ss}", "12:00:30"},
        ExpandCase{"UnknownAttributeIgnored", "{date color=red format=yyyy}", "2026"},
        ExpandCase{"AttributesOnNextLine", "{date\n  format=yyyy}", "2026"},
        ExpandCase{"UnquotedValueMayHoldQuotes", "{date format=yyyy\"!\"}", "2026\"!\""},
        ExpandCase{"LaterAttributeWins", "{date format=yyyy format=MM}", "03"},
        ExpandCase{"SeveralInOneText", "{date format=d}/{date format=M}", "7/3"},
        // Offsets: y years, M months, d days, h hours, m minutes.
        ExpandCase{"OffsetYear", "{date format=yyyy offset=+1y}", "2027"},
        ExpandCase{"OffsetMinute", "{time format=HH:mm offset=+1m}", "12:01"},
        ExpandCase{"OffsetMonth", "{date format=yyyy-MM-dd offset=+1M}", "2026-04-07"},
        ExpandCase{"OffsetNegative", "{date format=yyyy-MM-dd offset=-1y-1d}", "2025-03-06"},
        ExpandCase{"OffsetDayAndHours", "{datetime format=\"yyyy-MM-dd HH:mm\" offset=+1d-2h}",
                   "2026-03-08 10:00"},
        ExpandCase{"OffsetSameUnitAddsUp", "{date format=yyyy-MM-dd offset=+1d+1d}", "2026-03-09"},
        ExpandCase{"OffsetTermsApart", "{date format=yyyy-MM-dd offset=\"1d and 2d\"}",
                   "2026-03-10"},
        ExpandCase{"OffsetGivenTwiceLaterWins", "{date format=yyyy-MM-dd offset=+1y offset=+1d}",
                   "2026-03-08"},
        ExpandCase{"OffsetCarries", "{datetime format=\"yyyy-MM-dd HH:mm\" offset=+13M+90m}",
                   "2027-04-07 13:30"},
        // A day keeps the wall-clock time across the change to daylight-saving time; 24 hours
        // are elapsed time.
        ExpandCase{"OffsetDayAcrossDst", "{datetime format=\"MM-dd HH:mm zzz\" offset=+1d}",
                   "03-08 12:00 EDT"},
        ExpandCase{"OffsetHoursAcrossDst", "{datetime format=\"MM-dd HH:mm zzz\" offset=+24h}",
                   "03-08 13:00 EDT"},
        ExpandCase{"OffsetWithoutTerms", "{date format=yyyy offset=soon}", "2026"},
        ExpandCase{"OffsetSecondsAndWeeksAreNoUnits", "{time format=HH:mm:ss offset=+5s+1w}",
                   "12:00:30"},
        ExpandCase{"OffsetInOtherScriptCountsZero", "{date format=yyyy offset=+\u0661y}", "2026"},
        // Huge offsets neither crash nor hang: out of range falls back to now.
        ExpandCase{"OffsetPastInt64", "{date format=yyyy offset=+99999999999999999999y}", "2026"},
        ExpandCase{"OffsetInt64Max", "{date format=yyyy offset=+9223372036854775807y}", "2026"},
        ExpandCase{"OffsetInt64Min", "{date format=yyyy offset=-9223372036854775808M}", "2026"},
        ExpandCase{"OffsetSumOverflows",
                   "{date format=yyyy offset=+9223372036854775807d+9223372036854775807d}", "2026"},
        ExpandCase{"OffsetPastInt32Days", "{date format=yyyy offset=+2147483648d}", "2026"},
        ExpandCase{"OffsetMillionYears", "{date format=yyyy offset=+1000000y}", "1002026"},
        // Pipes, in order, names exact.
        ExpandCase{"PipesWithSpacesAndEmptyPiece", "{date format=\"MMM\" | uppercase | | trim }",
                   "MAR"},
        ExpandCase{"PipesInOrder", "{date format=MMM|uppercase|lowercase}", "mar"},
        ExpandCase{"PipeNameIsCaseSensitive", "{date format=MMM|UPPERCASE}", "Mar"},
        ExpandCase{"UnknownPipeIgnored", "{date format=MMM|reverse}", "Mar"},
        ExpandCase{"PipeNotTrimmedOfLineBreaks", "{date format=MMM|uppercase\n}", "Mar"},
        ExpandCase{"PercentEncode", "{date format=\"d MMM, yyyy\"|percent-encode}",
                   "7%20Mar,%202026"}),
    [](const ::testing::TestParamInfo<ExpandCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(PlaceholdersTest, FormatsInTheUsersLocaleAndCalendar) {
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(Placeholders::expand("{date}", clock, {"", "America/New_York"}), "07.03.2026");
    unsetenv("LC_ALL");
    setenv("LC_TIME", "fr_FR.UTF-8", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(Placeholders::expand("{date format=MMMM}", clock, {"", "America/New_York"}), "mars");

    // The locale brings its calendar, also for offsets: 2026 is year 8 of the Reiwa era.
    const Placeholders::DateContext japanese{"ja_JP@calendar=japanese", "Asia/Tokyo"};
    EXPECT_EQ(Placeholders::expand("{date format=y}|{date format=y offset=+1y}", clock, japanese),
              "8|9");
    // Digits follow the locale.
    EXPECT_EQ(Placeholders::expand("{date format=yyyy}", clock, {"ar_EG", "Africa/Cairo"}),
              "\u0662\u0660\u0662\u0666");
}

TEST_F(PlaceholdersTest, MonthOffsetClampsToTheMonthsLastDay) {
    base::FakeClock januaryEnd(1'769'878'800.0);  // 2026-01-31 12:00 in New York
    EXPECT_EQ(Placeholders::expand("{date format=yyyy-MM-dd offset=+1M}", januaryEnd, kNewYork),
              "2026-02-28");
}

TEST_F(PlaceholdersTest, OffsetsAtTheBoundsStayInsideTheCalendar) {
    // Every unit at its largest accepted amount: a real date comes out, not a wrapped one.
    const std::string text =
        "{date format=yyyy offset=+1000000y+12000000M+366000000d+8784000000h+527040000000m}";
    const std::string year = expand(text);
    ASSERT_FALSE(year.empty());
    EXPECT_GT(std::stoll(year), 5'000'000) << year;
    EXPECT_EQ(expand("{date format=yyyy offset=+1000001y}"), "2026");
}

TEST_F(PlaceholdersTest, ClipboardDefaultsToEmpty) {
    EXPECT_EQ(expand("[{clipboard}]"), "[]");
}

TEST_F(PlaceholdersTest, ClipboardThroughPipes) {
    setClipboard("  Grüße aus der Straße \n");
    EXPECT_EQ(expand("{clipboard}"), "  Grüße aus der Straße \n");
    EXPECT_EQ(expand("{clipboard|trim}"), "Grüße aus der Straße");
    EXPECT_EQ(expand("{clipboard|trim|uppercase}"), "GRÜSSE AUS DER STRASSE");
    EXPECT_EQ(expand("{clipboard|trim|lowercase}"), "grüße aus der straße");

    setClipboard("a b&c=d/é?x#y%z[1]\"<>");
    EXPECT_EQ(expand("{clipboard|percent-encode}"), "a%20b&c=d/%C3%A9?x%23y%25z%5B1%5D%22%3C%3E");
    setClipboard("-._~!$&'()*+,;=:@/?");
    EXPECT_EQ(expand("{clipboard|percent-encode}"), "-._~!$&'()*+,;=:@/?");
    // Bytes that are no UTF-8 cannot be encoded: the value stays as it was.
    setClipboard("bad \xFF byte");
    EXPECT_EQ(expand("{clipboard|percent-encode}"), "bad \xFF byte");
}

TEST_F(PlaceholdersTest, ValuesAreNeverExpandedAgain) {
    setClipboard("{uuid} {date}");
    EXPECT_EQ(expand("{clipboard}"), "{uuid} {date}");
    EXPECT_EQ(expand("{clipboard|uppercase}"), "{UUID} {DATE}");
    Placeholders::stowboxProvider = [](int64_t) { return std::string("{clipboard}"); };
    EXPECT_EQ(expand("{stowbox}"), "{clipboard}");
}

TEST_F(PlaceholdersTest, UuidIsUpperCaseCanonicalAndFresh) {
    const std::string text = expand("{uuid} {uuid}");
    const base::Regex shape(
        "^([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}) "
        "([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$");
    const auto match = shape.firstMatch(text);
    ASSERT_TRUE(match) << text;
    EXPECT_NE(match->groups[1].text, match->groups[2].text);
}

TEST_F(PlaceholdersTest, StowboxOffsetReading) {
    std::vector<int64_t> asked;
    Placeholders::stowboxProvider = [&asked](int64_t n) {
        asked.push_back(n);
        return "#" + std::to_string(n);
    };
    struct Case {
        const char* text;
        int64_t offset;
    };
    const Case cases[] = {
        {"{stowbox}", 0},
        {"{stowbox offset=1}", 1},
        {"{stowbox offset=+2}", 2},
        {"{stowbox offset=-1}", -1},
        {"{stowbox offset=\"3\"}", 3},
        {"{stowbox offset=\"\"}", 0},
        {"{stowbox offset=two}", 0},
        {"{stowbox offset=1x}", 0},
        {"{stowbox offset=\u0661}", 0},
        {"{stowbox offset=9223372036854775807}", std::numeric_limits<int64_t>::max()},
        {"{stowbox offset=-9223372036854775808}", std::numeric_limits<int64_t>::min()},
        {"{stowbox offset=9223372036854775808}", 0},
        {"{stowbox offset=1 offset=4}", 4},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(expand(c.text), "#" + std::to_string(c.offset)) << c.text;
        EXPECT_EQ(asked, std::vector<int64_t>{c.offset}) << c.text;
    }
}

// The default provider reads the process-wide store, here pointed at a temporary folder.
TEST_F(PlaceholdersTest, DefaultStowboxReadsTheHistoryList) {
    char pattern[] = "/tmp/quorvel-placeholders-XXXXXX";
    const std::filesystem::path directory(mkdtemp(pattern));
    setenv("QUORVEL_DATA_DIR", directory.c_str(), 1);
    ClipStore& store = ClipStore::shared();
    ASSERT_EQ(store.databaseURL().parent_path(), directory) << "store opened elsewhere";

    store.insert("oldest", ClipKind::text);
    store.insert("middle", ClipKind::text);
    store.insert("newest", ClipKind::text);
    store.createSnippet({.name = "greeting", .text = "snippet text"});
    const auto pinned = store.insert("pinned", ClipKind::text);
    ASSERT_TRUE(pinned);
    store.setPinned(pinned->id, true);

    // Pinned first, then newest first; snippets are not history.
    EXPECT_EQ(expand("{stowbox}|{stowbox offset=0}|{stowbox offset=1}|{stowbox offset=3}"),
              "pinned|pinned|newest|oldest");
    EXPECT_EQ(expand("{stowbox offset=two}"), "pinned");
    EXPECT_EQ(expand("[{stowbox offset=4}][{stowbox offset=-1}]"), "[][]");
    EXPECT_EQ(expand("[{stowbox offset=9223372036854775807}][{stowbox offset=2147483647}]"
                     "[{stowbox offset=-9223372036854775808}]"),
              "[][][]");

    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

}  // namespace
}  // namespace core
