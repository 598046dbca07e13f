#include "app/exchange/SnippetImport.h"

#include <gtest/gtest.h>

#include "base/Clock.h"
#include "core/ClipStore.h"
#include "tests/app/exchange/FakeFilePicker.h"
#include "tests/core/ExchangeFixtures.h"

namespace app {
namespace {

using exchange_testing::TempDir;
using exchange_testing::writeFile;
using Parsed = SnippetImport::Parsed;
using Entries = std::vector<Parsed>;

struct ParseCase {
    const char* name;
    std::string data;
    const char* extension;
    Entries expected;
};

template <std::size_t N>
void checkAll(const ParseCase (&cases)[N]) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SnippetImport::parse(c.data, c.extension), c.expected);
    }
}

const std::string k45 = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHI";

TEST(SnippetImportParseTest, JsonForms) {
    const ParseCase cases[] = {
        {"array_named_by_name_else_keyword",
         R"([{"text": "one", "keyword": ";1", "name": "First"}, {"text": "two", "keyword": ";2"}])",
         "json",
         {{"First", "one", ";1"}, {";2", "two", ";2"}}},
        {"snippets_object_with_other_keys",
         R"({"snippets": [{"plainText": "body", "abbreviation": "ab", "label": "Label"}]})",
         "json",
         {{"Label", "body", "ab"}}},
        {"matches_object",
         R"({"matches": [{"replace": "r", "trigger": ":t"}]})",
         "",
         {{":t", "r", ":t"}}},
        {"first_present_text_key_decides",
         R"([{"text": 5, "snippet": "ignored"}, {"snippet": "", "value": "ignored"}, {"value": "v"}])",
         "json",
         {{"v", "v", std::nullopt}}},
        {"long_text_named_by_30_characters",
         "[{\"text\": \"" + k45 + "\"}]",
         "json",
         {{k45.substr(0, 30), k45, std::nullopt}}},
        {"name_counts_grapheme_clusters",
         "[{\"text\": \"" + std::string(29, 'x') + "e\xCC\x81tail\"}]",
         "json",
         {{std::string(29, 'x') + "e\xCC\x81", std::string(29, 'x') + "e\xCC\x81tail",
           std::nullopt}}},
        {"empty_keyword_gives_empty_name",
         R"([{"text": "t", "keyword": ""}])",
         "json",
         {{"", "t", ""}}},
        {"non_string_name_falls_to_keyword",
         R"([{"text": "t", "name": 3, "label": "L", "trigger": "k"}])",
         "json",
         {{"k", "t", "k"}}},
        {"array_with_a_non_object_is_no_list", R"([{"text": "t"}, 3])", "json", {}},
        {"snippets_not_objects_falls_to_matches",
         R"({"snippets": [1], "matches": [{"replace": "m"}]})",
         "json",
         {{"m", "m", std::nullopt}}},
        {"top_level_string_reads_as_lines", "\"replace: x\"", "json", {}},
        {"syntax_error_reads_as_lines",
         "{ broken\ntrigger: \":a\"\nreplace: \"b\"\n",
         "json",
         {{":a", "b", ":a"}}},
    };
    checkAll(cases);
}

TEST(SnippetImportParseTest, EspansoLines) {
    const ParseCase cases[] = {
        {"quoted_trigger_and_escaped_line_break",
         "matches:\n  - trigger: \":hi\"\n    replace: \"Hello\\nWorld\"\n",
         "yml",
         {{":hi", "Hello\nWorld", ":hi"}}},
        {"second_trigger_wins",
         "trigger: a\ntrigger: 'b'\nreplace: text\n",
         "yaml",
         {{"b", "text", "b"}}},
        {"replace_without_trigger",
         "replace: " + k45 + "\n",
         "YML",
         {{k45.substr(0, 30), k45, std::nullopt}}},
        {"empty_quotes_keep_the_trigger_waiting",
         "  - trigger: x\n    replace: \"\"\n    replace: later\n",
         "yml",
         {{"x", "later", "x"}}},
        {"trigger_left_at_end_is_dropped",
         "replace: a\ntrigger: orphan\n",
         "yml",
         {{"a", "a", std::nullopt}}},
        {"list_dash_replace_is_ignored", "- replace: x\n", "yml", {}},
        {"single_quote_is_not_a_pair", "replace: \"\n", "yml", {{"\"", "\"", std::nullopt}}},
        {"inner_quotes_stay",
         "replace: \"say \"hi\"\"\n",
         "yml",
         {{"say \"hi\"", "say \"hi\"", std::nullopt}}},
        // A text written as a block below its replace line is the block's lines: literal keeps
        // the line breaks, folded joins lines; the chomping indicator decides the final break.
        {"block_scalars",
         "matches:\n  - trigger: \":a\"\n    replace: |\n      line one\n        indented\n\n"
         "      line two\n"
         "  - trigger: \":b\"\n    replace: >-\n      folded\n      together\n\n      apart\n"
         "  - trigger: \":c\"\n    replace: |+ # comment\n      x\n\n"
         "  - replace: ignored\n  - trigger: \":d\"\n    replace: \"|\"\n",
         "yml",
         {{":a", "line one\n  indented\n\nline two\n", ":a"},
          {":b", "folded together\napart", ":b"},
          {":c", "x\n\n", ":c"},
          {":d", "|", ":d"}}},
        {"empty_block_keeps_the_trigger_waiting",
         "  - trigger: \":e\"\n    replace: |\n  - trigger: \":f\"\n    replace: f\n",
         "yml",
         {{":f", "f", ":f"}}},
        // Lists inside a match (vars, triggers) do not end the match its trigger belongs to.
        {"vars_before_replace_keep_the_trigger",
         "matches:\n  - trigger: \":date\"\n    vars:\n      - name: now\n        type: date\n"
         "        params:\n          format: \"%x\"\n    replace: \"{{now}}\"\n",
         "yml",
         {{":date", "{{now}}", ":date"}}},
        {"waiting_trigger_dropped_at_next_item",
         "  - trigger: \":a\"\n    form: x\n  -\n    replace: second\n",
         "yml",
         {{"second", "second", std::nullopt}}},
        {"crlf_and_byte_order_mark",
         "\xEF\xBB\xBFmatches:\r\n  - trigger: \":x\"\r\n    replace: \"y\"\r\n",
         "yml",
         {{":x", "y", ":x"}}},
        {"invalid_utf8_gives_nothing", "replace: \xFF\n", "yml", {}},
    };
    checkAll(cases);
}

// A match file as users keep them: comments, global vars, quoted triggers, vars, both block
// styles and a list of triggers.
TEST(SnippetImportParseTest, RealisticMatchFile) {
    const std::string file =
        "# espanso match file\n"
        "global_vars:\n"
        "  - name: myname\n"
        "    type: echo\n"
        "    params:\n"
        "      echo: Ada\n"
        "\n"
        "matches:\n"
        "  # simple\n"
        "  - trigger: \":sig\"\n"
        "    replace: \"Best,\\nAda\"\n"
        "\n"
        "  - trigger: ':now'\n"
        "    vars:\n"
        "      - name: time\n"
        "        type: date\n"
        "        params:\n"
        "          format: \"%H:%M\"\n"
        "    replace: \"It is {{time}}\"\n"
        "\n"
        "  - trigger: \":addr\"\n"
        "    replace: |\n"
        "      1 Main Street\n"
        "      Springfield\n"
        "\n"
        "  - trigger: \":para\"\n"
        "    replace: >\n"
        "      one long\n"
        "      sentence\n"
        "\n"
        "  - triggers: [\":hello\", \":hi\"]\n"
        "    replace: Hello!\n";
    const auto parsed = SnippetImport::parse(file, "yml");
    ASSERT_EQ(parsed.size(), 5u);
    EXPECT_EQ(parsed[0].keyword, std::optional<std::string>(":sig"));
    EXPECT_EQ(parsed[0].text, "Best,\nAda");
    EXPECT_EQ(parsed[1].keyword, std::optional<std::string>(":now"));
    EXPECT_EQ(parsed[1].text, "It is {{time}}");
    EXPECT_EQ(parsed[2].keyword, std::optional<std::string>(":addr"));
    EXPECT_EQ(parsed[2].text, "1 Main Street\nSpringfield\n");
    EXPECT_EQ(parsed[3].keyword, std::optional<std::string>(":para"));
    EXPECT_EQ(parsed[3].text, "one long sentence\n");
    // A list of triggers is not a trigger line: the text comes without a keyword.
    EXPECT_EQ(parsed[4].keyword, std::nullopt);
    EXPECT_EQ(parsed[4].text, "Hello!");
}

class SnippetImportRunTest : public ::testing::Test {
protected:
    int run(const std::optional<std::string>& file) {
        int received = -1;
        int calls = 0;
        import_.run([&](int count) {
            received = count;
            ++calls;
        });
        EXPECT_EQ(picker_.lastOpen.message.toStdString(),
                  "Choose a Raycast / Espanso / TextExpander export");
        EXPECT_EQ(calls, 0);
        if (file)
            picker_.chooseOpen(QString::fromStdString(*file));
        else
            picker_.cancelOpen();
        EXPECT_EQ(calls, 1);
        return received;
    }

    TempDir dir_;
    base::FakeClock clock_;
    core::ClipStore store_{dir_ / "store", clock_};
    testing::FakeFilePicker picker_;
    SnippetImport import_{store_, picker_};
};

TEST_F(SnippetImportRunTest, CreatesOneSnippetPerEntryEachTime) {
    writeFile(
        dir_ / "export.json",
        R"([{"text": "one", "keyword": ";1"}, {"text": ""}, {"text": "two", "keyword": ""}])");
    EXPECT_EQ(run((dir_ / "export.json").string()), 2);
    const auto snippets = store_.fetchSnippets();
    ASSERT_EQ(snippets.size(), 2u);
    EXPECT_EQ(store_.snippetForKeyword(";1")->text, "one");
    for (const auto& s : snippets)
        if (s.text == "two") {
            EXPECT_EQ(s.keyword, std::nullopt);
        }
    EXPECT_EQ(run((dir_ / "export.json").string()), 2);  // no duplicate test
    EXPECT_EQ(store_.fetchSnippets().size(), 4u);
}

TEST_F(SnippetImportRunTest, CancelOrAnUnreadableFileGivesZero) {
    EXPECT_EQ(run(std::nullopt), 0);
    EXPECT_EQ(run((dir_ / "missing.yml").string()), 0);
    EXPECT_EQ(run(dir_.path().string()), 0);  // a folder
    writeFile(dir_ / "nothing.txt", "neither JSON nor matches\n");
    EXPECT_EQ(run((dir_ / "nothing.txt").string()), 0);
    EXPECT_TRUE(store_.fetchSnippets().empty());
}

}  // namespace
}  // namespace app
