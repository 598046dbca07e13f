// Queries and search: lists, the search with its full-text, snippet and tag parts, counts,
// lookups, and hostile query texts.
#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include "StoreFixture.h"
#include "bench/RealisticCorpus.h"

namespace core::testing {
namespace {

class ClipStoreQueryTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        open();
    }
    int64_t add(const std::string& text, std::vector<std::string> tags = {}) {
        clock.advance(1);
        const auto item = store->insert(text, ClipKind::text);
        if (item && !tags.empty()) store->setTags(item->id, tags);
        return item ? item->id : 0;
    }
};

TEST_F(ClipStoreQueryTest, HistoryAndSnippetListsOrder) {
    const int64_t a = add("a");
    add("b");
    const int64_t c = add("c");
    store->setPinned(a, true);
    store->deleteClip(c);
    auto snippet = [&](const char* name, const char* text, std::optional<int64_t> folder) {
        clock.advance(1);
        store->createSnippet({.name = name, .text = text, .folderId = folder});
    };
    snippet("beta", "s1", 2);
    snippet("Alpha", "s2", 2);
    snippet("zulu", "s3", std::nullopt);
    snippet("\u00c9cole", "s4", std::nullopt);  // NOCASE folds ASCII only: after "zulu"
    snippet("echo", "s5", std::nullopt);
    EXPECT_EQ(texts(store->fetchHistory(10)), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(texts(store->fetchHistory(1)), (std::vector<std::string>{"a"}));
    EXPECT_EQ(texts(store->fetchSnippets()),
              (std::vector<std::string>{"s5", "s3", "s4", "s2", "s1"}));
    EXPECT_EQ(texts(store->allClips()),
              (std::vector<std::string>{"s5", "s4", "s3", "s2", "s1", "b", "a"}));
}

TEST_F(ClipStoreQueryTest, LookupsFindDeletedClipsAndKeywordsMatchExactly) {
    const int64_t id = add("gone");
    store->deleteClip(id);
    const auto byId = store->clip(id);
    ASSERT_TRUE(byId);
    EXPECT_TRUE(byId->deleted);
    EXPECT_EQ(store->clipByUuid(byId->uuid)->id, id);
    EXPECT_FALSE(store->clipByUuid("no such uuid"));
    EXPECT_FALSE(store->clip(12345));

    store->createSnippet({.name = "Sig", .text = "Regards", .keyword = std::string(":sig")});
    store->createSnippet({.name = "Caf", .text = "x", .keyword = std::string("caf\u00e9")});
    EXPECT_EQ(store->snippetForKeyword(":sig")->text, "Regards");
    EXPECT_FALSE(store->snippetForKeyword(":SIG"));
    EXPECT_FALSE(store->snippetForKeyword(":sig "));
    EXPECT_FALSE(store->snippetForKeyword(""));
    EXPECT_EQ(store->snippetForKeyword("cafe\u0301")->text, "x");
}

TEST_F(ClipStoreQueryTest, EmptyQueryIsSnippetsThenHistory) {
    add("one");
    add("two");
    store->createSnippet({.name = "b", .text = "snip b"});
    store->createSnippet({.name = "a", .text = "snip a"});
    EXPECT_EQ(texts(store->search("", 1)), (std::vector<std::string>{"snip a", "snip b", "two"}));
}

TEST_F(ClipStoreQueryTest, FullTextMatchesWordPrefixesInAnyOrder) {
    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> expected;
    };
    add("the quick brown fox");
    add("quick silver");
    add("caf\u00e9 latte");
    add("say \"hi\" there");
    add("year AND NEAR OR NOT col:x ^caret -minus (paren)");
    const Case cases[] = {
        {"one_prefix", "qui", {"quick silver", "the quick brown fox"}},
        {"two_words_any_order", "fox qu", {"the quick brown fox"}},
        {"one_of_two_missing", "quick dog", {}},
        {"accents_folded", "cafe", {"caf\u00e9 latte"}},
        {"quote_in_second_word", "say \"hi", {"say \"hi\" there"}},
        {"lone_quote", "\"", {}},
        {"operator_words_literal",
         "AND NEAR",
         {"year AND NEAR OR NOT col:x ^caret -minus (paren)"}},
        {"column_filter_literal", "col:x", {"year AND NEAR OR NOT col:x ^caret -minus (paren)"}},
        {"caret_minus_paren_literal",
         "^caret -minus (paren",
         {"year AND NEAR OR NOT col:x ^caret -minus (paren)"}},
        {"only_operator", "OR", {"year AND NEAR OR NOT col:x ^caret -minus (paren)"}},
        {"star_alone", "*", {}},
        {"spaces_only", "   ", {}},
        {"tab_stays_inside_a_word", "quick\tsilver", {"quick silver"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts(store->search(c.query, 50)), c.expected) << c.name;
    }
    EXPECT_TRUE(takeOut().empty());
}

TEST_F(ClipStoreQueryTest, FullTextOrderIsSnippetsPinnedNewest) {
    const int64_t old = add("word old");
    add("word new");
    store->setPinned(old, true);
    store->createSnippet({.name = "zz", .text = "word snippet"});
    add("other");
    store->deleteClip(add("word deleted"));
    EXPECT_EQ(texts(store->search("word", 50)),
              (std::vector<std::string>{"word snippet", "word old", "word new"}));
}

// The full-text part reads history clips in id order and mends the order of clips whose
// creation time does not follow their id; compare it with one plain sort of every match.
TEST_F(ClipStoreQueryTest, FullTextOrderEqualsASortOfAllMatches) {
    // Enough clips that common words fill the window of matches the search reads first.
    constexpr int kClips = 4500;
    std::mt19937 random(7);
    const char* words[] = {"alpha", "beta", "gamma"};
    for (int i = 0; i < kClips; ++i) {
        std::string text =
            std::string(words[random() % 3]) + " " + words[random() % 3] + " n" + std::to_string(i);
        if (random() % 40 == 0)
            store->createSnippet({.name = "s" + std::to_string(i), .text = text});
        else
            add(text);
    }
    // Creation times that no longer follow the ids, distinct so that the order is defined;
    // some pinned and some deleted clips.
    std::vector<int> times(kClips);
    for (int i = 0; i < kClips; ++i) times[i] = i;
    std::shuffle(times.begin(), times.end(), random);
    std::string script = "BEGIN;";
    for (int i = 0; i < kClips; ++i) {
        const double created = i % 4 ? 1000 + i : 1000.5 + times[i];
        script += "UPDATE clips SET created_at = " + std::to_string(created);
        if (random() % 60 == 0) script += ", pinned = 1";
        if (random() % 12 == 0) script += ", deleted = 1";
        script += " WHERE id = " + std::to_string(i + 1) + ";";
    }
    raw().exec(script + "COMMIT;");
    sqlite3* db = nullptr;
    sqlite3_open(store->databaseURL().c_str(), &db);
    for (const char* query : {"alpha", "n", "al be", "g", "gamma beta", "n1", "n44"}) {
        for (int limit : {1, 5, 40, 200, 1000, -1}) {
            std::vector<std::string> expected;
            sqlite3_stmt* statement = nullptr;
            std::string match;
            size_t start = 0;
            const std::string q = query;
            while (start <= q.size()) {
                size_t space = q.find(' ', start);
                if (space == std::string::npos) space = q.size();
                if (space > start)
                    match += (match.empty() ? "" : " ") +
                             ("\"" + q.substr(start, space - start) + "\"*");
                start = space + 1;
            }
            sqlite3_prepare_v2(
                db,
                ("SELECT c.text FROM clips_fts f JOIN clips c ON c.id = f.rowid WHERE clips_fts "
                 "MATCH ? AND c.deleted = 0 ORDER BY (c.name IS NOT NULL) DESC, c.pinned DESC, "
                 "c.created_at DESC LIMIT " +
                 std::to_string(limit))
                    .c_str(),
                -1, &statement, nullptr);
            sqlite3_bind_text(statement, 1, match.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                expected.emplace_back(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
            sqlite3_finalize(statement);
            // Snippet-name and tag matches would add to the front; these queries match no
            // snippet name ("s<n>") and no tag.
            EXPECT_EQ(texts(store->search(query, limit)), expected) << query << " limit " << limit;
        }
    }
    sqlite3_close(db);
}

// The same comparison over realistic text: a corpus of prose, URLs, code, addresses and
// commands, with clips whose times run against their ids (from sync), pinned, deleted and
// snippets, searched with words, phrases, prefixes of every length and letters.
TEST_F(ClipStoreQueryTest, FullTextOnRealisticTextEqualsThePlainStatement) {
    for (uint32_t seed : {3u, 11u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        close();
        fs::remove_all(directory / "quorvel.db");
        fs::remove_all(directory / "quorvel.db-wal");
        fs::remove_all(directory / "quorvel.db-shm");
        open();
        quorvel::corpus::RealisticCorpus corpus(seed);
        constexpr int kClips = 6000;  // enough for common words to pass the first read of ids
        for (int i = 0; i < kClips; ++i) {
            clock.advance(1);
            // Snippet names no query contains, so that only the full-text part adds them.
            if (corpus.uniform(0, 199) == 0)
                store->createSnippet({.name = "\xC2\xA7\xC2\xA7", .text = corpus.clip()});
            else
                store->insert(corpus.clip() + " #" + std::to_string(i), ClipKind::text);
        }
        // Some clips copied again (their time moved, as the repeat rule moves it), some
        // pinned, some deleted.
        std::string script = "BEGIN;";
        for (int i = 1; i <= kClips; ++i) {
            if (corpus.uniform(0, 29) == 0) {
                script += "UPDATE clips SET created_at = " +
                          std::to_string(1e10 + corpus.uniform(0, 1e6) + i * 1e-5) +
                          " WHERE id = " + std::to_string(i) + ";";
            }
            if (corpus.uniform(0, 99) == 0)
                script += "UPDATE clips SET pinned = 1 WHERE id = " + std::to_string(i) + ";";
            if (corpus.uniform(0, 19) == 0)
                script += "UPDATE clips SET deleted = 1 WHERE id = " + std::to_string(i) + ";";
        }
        raw().exec(script + "COMMIT;");

        std::vector<std::string> queries = {"t",       "c",      "con",        "the",
                                            "https",   "com",    "git commit", "const",
                                            "the con", "of the", "e",          "zz"};
        for (int n = 0; n < 40; ++n) {
            std::string query;
            for (int words = corpus.uniform(1, 3); words > 0; --words) {
                std::string word = corpus.randomWord();
                word = word.substr(0, corpus.uniform(1, static_cast<int>(word.size())));
                query += (query.empty() ? "" : " ") + word;
            }
            queries.push_back(query);
        }
        sqlite3* db = nullptr;
        sqlite3_open(store->databaseURL().c_str(), &db);
        auto compareOn = [&](const std::vector<std::string>& asked, const std::string& phase) {
            for (const auto& query : asked) {
                for (int limit : {1, 50, 200, 10000}) {
                    std::string match;
                    size_t start = 0;
                    while (start <= query.size()) {
                        size_t space = query.find(' ', start);
                        if (space == std::string::npos) space = query.size();
                        if (space > start)
                            match += (match.empty() ? "" : " ") +
                                     ("\"" + query.substr(start, space - start) + "\"*");
                        start = space + 1;
                    }
                    sqlite3_stmt* statement = nullptr;
                    sqlite3_prepare_v2(
                        db,
                        ("SELECT c.id FROM clips_fts f JOIN clips c ON c.id = f.rowid WHERE "
                         "clips_fts MATCH ? AND c.deleted = 0 ORDER BY (c.name IS NOT NULL) DESC, "
                         "c.pinned DESC, c.created_at DESC LIMIT " +
                         std::to_string(limit))
                            .c_str(),
                        -1, &statement, nullptr);
                    sqlite3_bind_text(statement, 1, match.c_str(), -1, SQLITE_TRANSIENT);
                    std::vector<int64_t> expected;
                    while (sqlite3_step(statement) == SQLITE_ROW)
                        expected.push_back(sqlite3_column_int64(statement, 0));
                    sqlite3_finalize(statement);
                    std::vector<int64_t> found;
                    for (const auto& item : store->search(query, limit)) found.push_back(item.id);
                    EXPECT_EQ(found, expected) << phase << ": \"" << query << "\" limit " << limit;
                }
            }
        };
        auto compare = [&](const std::string& phase) { compareOn(queries, phase); };
        compare("as built");
        // Then what changes the clips the search places apart from their ids: unpinning,
        // pinning, new texts, refreshed times and rows removed for good.
        for (int64_t id = 1; id <= kClips; id += corpus.uniform(1, 60)) {
            switch (corpus.uniform(0, 4)) {
                case 0:
                    store->setPinned(id, false);
                    break;
                case 1:
                    store->setPinned(id, true);
                    break;
                case 2:
                    store->updateText(id, corpus.clip());
                    break;
                case 3:
                    raw().exec("UPDATE clips SET created_at = created_at + 5e9 WHERE id = " +
                               std::to_string(id));
                    break;
                default:
                    raw().exec("DELETE FROM clips WHERE id = " + std::to_string(id));
            }
        }
        compare("after changes");
        // Clips written with times out of step with their ids, as sync and the import write
        // them: older than most, a few newer than every capture after them (a clock running
        // ahead), then many such.
        for (int i = 0; i < 12; ++i) {
            const double time = i < 4   ? 1e9 + i * 1000.0 + 0.5
                                : i < 6 ? clock.now() + 50.5 + i
                                        : clock.now() + 5000.5 + i;
            raw().exec("INSERT INTO clips (text, created_at, uuid) VALUES ('the con " +
                       corpus.randomWord() + "', " + std::to_string(time) + ", 'u" +
                       std::to_string(i) + "')");
            if (i == 1 || i == 3 || i == 5 || i == 11) {
                clock.advance(1);
                store->insert(corpus.clip() + " the con", ClipKind::text);
            }
        }
        compare("after writes out of order");
        // Each change made through the store, searched right after.
        const std::vector<std::string> few = {"t", "the con", "con", "e"};
        for (int64_t id = 3; id <= kClips; id += corpus.uniform(200, 900)) {
            switch (corpus.uniform(0, 3)) {
                case 0:
                    store->setPinned(id, !store->clip(id)->pinned);
                    break;
                case 1:
                    store->deleteClip(id);
                    break;
                case 2:
                    store->deleteClip(id);
                    store->restore(id);
                    break;
                default:
                    store->updateText(id, corpus.clip() + " the con");
            }
            compareOn(few, "after a change of " + std::to_string(id));
        }
        // A database of an earlier version, whose side index held only the marked clips and
        // knew nothing of the order; times moved and rows written meanwhile with no trigger
        // to see them. Opening it puts the order back.
        close();
        std::string older =
            "BEGIN; DROP TRIGGER clips_apart_ai; DROP TRIGGER clips_apart_au; DROP TRIGGER "
            "clips_apart_ad; DROP TRIGGER clips_apart_join; DROP TABLE clips_side_fts; "
            "DELETE FROM clips_side WHERE id NOT IN (SELECT id FROM clips WHERE pinned = 1 OR "
            "name IS NOT NULL); CREATE VIRTUAL TABLE clips_side_fts USING fts5(text, content=''); "
            "INSERT INTO clips_side_fts(rowid, text) SELECT c.id, c.text FROM clips c JOIN "
            "clips_side s ON s.id = c.id; CREATE TRIGGER clips_side_ai AFTER INSERT ON clips "
            "WHEN new.pinned = 1 BEGIN INSERT OR IGNORE INTO clips_side(id) VALUES (new.id); END;";
        for (int64_t id = 5; id <= kClips; id += corpus.uniform(20, 80)) {
            older += "UPDATE clips SET created_at = " +
                     std::to_string(corpus.uniform(0, 1) ? 2e10 + id : 1e9 + id) +
                     " WHERE id = " + std::to_string(id) + ";";
        }
        raw().exec(older + "COMMIT;");
        open();
        EXPECT_EQ(raw().integer("SELECT count(*) FROM sqlite_master WHERE name = 'clips_side_ai'"),
                  0);
        compare("after opening an older database");
        // A sync that brings many older clips at once, more than a capture looks back over
        // for its place in the order; then captures, and the order made anew at idle.
        std::string batch = "BEGIN;";
        for (int i = 0; i < 1200; ++i) {
            batch += "INSERT INTO clips (text, created_at, uuid) VALUES ('synced the con " +
                     corpus.randomWord() + "', " + std::to_string(3e8 + i + 0.25) + ", 's" +
                     std::to_string(i) + "');";
        }
        raw().exec(batch + "COMMIT;");
        for (int i = 0; i < 20; ++i) {
            clock.advance(1);
            store->insert(corpus.clip() + " the con", ClipKind::text);
        }
        compare("after a sync of older clips");
        const int64_t apart = raw().integer("SELECT count(*) FROM clips_side");
        store->compactAtIdle();
        EXPECT_LT(raw().integer("SELECT count(*) FROM clips_side"), apart);
        compare("after the order was made anew");
        // Captures while the searches' kept times are current: new clips with common words, a
        // pruning of many, repeated copies of the head.
        store->setRetentionLimit(4000);
        for (int i = 0; i < 30; ++i) {
            clock.advance(1);
            store->insert(corpus.clip() + " the con", ClipKind::text);
            if (i % 7 == 0) {
                clock.advance(1);
                if (const auto head = store->fetchHistory(1); !head.empty())
                    store->insert(head.front().text, ClipKind::text);
            }
            if (i % 10 == 9) compare("after capture " + std::to_string(i));
        }
        sqlite3_close(db);
    }
}

// A pasted paragraph searches by its first 32 distinct words, each cut at 128 bytes; a word
// repeated for kilobytes counts once. Typed queries keep their results.
TEST_F(ClipStoreQueryTest, LongQueriesAreBoundedByDistinctWords) {
    std::string paragraph;
    for (int i = 0; i < 40; ++i) paragraph += (i ? " w" : "w") + std::to_string(i);
    const int64_t whole = add(paragraph);
    const int64_t first32 = add(paragraph.substr(0, paragraph.find(" w32")));
    add("w1 w2 unrelated");
    // All 40 words: only the first 32 count, so the clip with those alone is found too.
    auto ids = [](const std::vector<ClipItem>& items) {
        std::set<int64_t> result;
        for (const auto& item : items) result.insert(item.id);
        return result;
    };
    EXPECT_EQ(ids(store->search(paragraph, 200)), (std::set<int64_t>{whole, first32}));
    // One word repeated 8,000 times is that word.
    std::string repeated;
    for (int i = 0; i < 8000; ++i) repeated += "w39 ";
    EXPECT_EQ(ids(store->search(repeated, 200)), std::set<int64_t>{whole});
    // A word longer than the cut matches as the prefix it is cut to.
    const std::string longWord(200, 'x');
    const int64_t prefix = add(longWord.substr(0, 128) + "yz");
    EXPECT_EQ(ids(store->search(longWord, 200)), std::set<int64_t>{prefix});
    // Ordinary queries are untouched: both words must occur, a repeated one counts once.
    EXPECT_EQ(ids(store->search("w1 unrelated", 200)), std::set<int64_t>{3});
    EXPECT_EQ(ids(store->search("w39 w39 w0", 200)), std::set<int64_t>{whole});
}

TEST_F(ClipStoreQueryTest, SnippetMatchesGoInFrontInReverseListOrder) {
    store->createSnippet({.name = "Alpha sig", .text = "first body"});
    store->createSnippet({.name = "Beta sig", .text = "second body"});
    store->createSnippet(
        {.name = "Gamma", .text = "sig in body"});  // found by the full-text part: stays
    store->createSnippet(
        {.name = "Delta", .text = "x", .keyword = std::string(";SIGN")});  // keyword, lower-cased
    add("sig plain");
    EXPECT_EQ(
        texts(store->search("SIG", 2)),
        (std::vector<std::string>{"x", "second body", "first body", "sig in body", "sig plain"}));
    // A space is not an empty query: no full-text rows, but names holding a space match.
    EXPECT_EQ(texts(store->search(" ", 10)),
              (std::vector<std::string>{"second body", "first body"}));
}

// Names match case-insensitively and by whole characters, in ASCII and beyond it alike.
TEST_F(ClipStoreQueryTest, SnippetNamesMatchWholeCharactersInAnyCase) {
    store->createSnippet({.name = "MiXeD Case", .text = "n1"});
    store->createSnippet({.name = "line\r\nbreak", .text = "n2"});
    store->createSnippet({.name = "Caf\u00e9 menu", .text = "n3"});
    store->createSnippet({.name = "cafe\u0301 bar", .text = "n4"});  // a combining accent
    store->createSnippet({.name = "plain cafe", .text = "n5"});
    struct Case {
        const char* query;
        std::set<std::string> found;
    };
    for (const Case& c : std::vector<Case>{
             {"xed c", {"n1"}},
             {"MIXED CASE", {"n1"}},
             {"line", {"n2"}},
             {"\r\n", {"n2"}},
             {"\r", {}},  // half of one character
             {"caf", {"n3", "n4", "n5"}},
             {"cafe", {"n5"}},
             {"CAF\u00c9", {"n3", "n4"}},
         }) {
        std::set<std::string> found;
        for (const auto& text : texts(store->search(c.query, 10))) found.insert(text);
        EXPECT_EQ(found, c.found) << c.query;
    }
}

TEST_F(ClipStoreQueryTest, TagMatchesGoInFrontOldestFirst) {
    add("older", {"work"});
    add("newer", {"homework"});
    add("abc tagged", {"abc"});
    store->deleteClip(add("deleted", {"work"}));
    add("unrelated");
    EXPECT_EQ(texts(store->search("#wor", 10)), (std::vector<std::string>{"older", "newer"}));
    EXPECT_EQ(texts(store->search("#WOR", 10)), (std::vector<std::string>{"older", "newer"}));
    EXPECT_TRUE(store->search("#", 10).empty());
    EXPECT_EQ(texts(store->search("a_c", 10)), (std::vector<std::string>{"abc tagged"}));
    // Only one "#" is removed.
    EXPECT_TRUE(store->search("##work", 10).empty());
}

TEST_F(ClipStoreQueryTest, ResultMayExceedTheLimitButHoldsNoClipTwice) {
    for (int i = 0; i < 3; ++i) add("note " + std::to_string(i), {"note"});
    store->createSnippet({.name = "note snippet", .text = "body"});
    const auto result = store->search("note", 2);
    EXPECT_EQ(result.size(), 3u);
    std::set<int64_t> ids;
    for (const auto& item : result) ids.insert(item.id);
    EXPECT_EQ(ids.size(), result.size());
}

TEST_F(ClipStoreQueryTest, HostileQueriesChangeNothing) {
    add("keep me", {"t"});
    clock.advance(1);
    store->createSnippet({.name = "s", .text = "snippet"});
    std::string manyWords;
    for (int i = 0; i < 10000; ++i) manyWords += "w" + std::to_string(i) + " ";
    const std::string queries[] = {
        std::string("ke\0ep", 5),
        "\xff\xfe\x80",
        "'; DROP TABLE clips; --",
        "%' OR 1=1 --",
        "\") OR 1 --",
        "NEAR(keep me)",
        "text:keep",
        manyWords,
        std::string(100000, 'k'),
    };
    for (const auto& query : queries) {
        store->search(query, 10);
        store->snippetForKeyword(query);
        store->clipByUuid(query);
    }
    EXPECT_EQ(texts(store->allClips()), (std::vector<std::string>{"snippet", "keep me"}));
    EXPECT_EQ(
        raw().integer("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('clips', 'clips_fts')"),
        2);
    // A query cut at its NUL searches for what comes before it.
    EXPECT_TRUE(store->search(std::string("zz\0keep", 7), 10).empty());
    EXPECT_EQ(texts(store->search(std::string("kee\0zz", 6), 10)),
              (std::vector<std::string>{"keep me"}));
}

TEST_F(ClipStoreQueryTest, TagCountsIncludeDeletedClipsOtherCountsDoNot) {
    add("a", {"work", "work", "home"});
    store->deleteClip(add("b", {"gone"}));
    const auto counts = store->tagCounts();
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], (ClipStore::TagCount{"work", 2}));
    EXPECT_EQ(store->allTags(1), (std::vector<std::string>{"work"}));
    EXPECT_EQ(store->allTags(0).size(), 0u);
    EXPECT_EQ(store->allTags(10).size(), 3u);

    store->insert("img", ClipKind::image, {.sourceApp = "Paint", .sourceBundleId = "org.paint"});
    store->insert("img2", ClipKind::image, {.sourceApp = "Paint"});
    store->deleteClip(store->insert("img3", ClipKind::image, {.sourceApp = "Paint"})->id);
    for (const char* name : {"f1", "f2", "f3"})
        store->insert(name, ClipKind::file, {.sourceApp = "Files"});
    raw().exec(
        "INSERT INTO clips (text, created_at, kind, source_app) VALUES ('v', 1, 'video', "
        "'Player')");
    EXPECT_EQ(store->kindCounts(),
              (std::vector<ClipStore::KindCount>{
                  {ClipKind::file, 3}, {ClipKind::image, 2}, {ClipKind::text, 1}}));
    const auto apps = store->sourceAppCounts(2);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (ClipStore::SourceAppCount{"Files", std::nullopt, 3}));
    EXPECT_EQ(apps[1].app, "Paint");
    EXPECT_EQ(apps[1].count, 2);
}

TEST_F(ClipStoreQueryTest, CapturedTodayCountsFromLocalMidnight) {
    std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    // 2023-11-14 23:59:00 in Berlin (UTC+1).
    clock.set(1'700'002'740.0 - 1.0);
    store->insert("yesterday", ClipKind::text);
    const int64_t repeated = store->insert("repeat me", ClipKind::text)->id;
    store->insert("last", ClipKind::text);
    clock.advance(120);  // 00:01 the next day
    EXPECT_EQ(store->capturedTodayCount(), 0);
    store->insert("today", ClipKind::text);
    store->createSnippet({.name = "s", .text = "snippet today"});
    EXPECT_EQ(store->capturedTodayCount(), 2);
    // A repeated copy of yesterday's clip moves it to today (it must be the head).
    store->setPinned(repeated, true);
    EXPECT_FALSE(store->insert("repeat me", ClipKind::text));
    EXPECT_EQ(store->capturedTodayCount(), 3);
    icu::TimeZone::adoptDefault(saved.release());
}

}  // namespace
}  // namespace core::testing
