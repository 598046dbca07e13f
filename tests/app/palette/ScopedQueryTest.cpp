// The store's scoped queries against the wide queries they stand in for: for every scope, type
// and query of a mixed store, searchScoped equals search(query, 10000) filtered and cut, and
// fetchHistoryScoped equals fetchHistory(10000) filtered and cut; the batch look-up and the
// pinboard counts equal their one-at-a-time forms.
#include <gtest/gtest.h>

#include <random>

#include "tests/app/palette/PaletteFixture.h"

namespace {

using app::testing::idsOf;
using core::ClipKind;
using core::ClipStore;
using Class = ClipStore::ContentClass;

bool inScope(const core::ClipItem& item, const ClipStore::ClipScope& scope) {
    if (scope.folderIds && (!item.folderId || !scope.folderIds->count(*item.folderId)))
        return false;
    if (scope.tag && std::find(item.tags.begin(), item.tags.end(), *scope.tag) == item.tags.end())
        return false;
    if (scope.kind && item.kind != *scope.kind) return false;
    if (scope.sourceApp && item.sourceApp != *scope.sourceApp) return false;
    if (scope.snippetsOnly && !item.name) return false;
    if (scope.type && !ClipStore::isOfClass(item, *scope.type)) return false;
    return true;
}

std::vector<int64_t> expected(std::vector<core::ClipItem> wide, const ClipStore::ClipScope& scope,
                              size_t limit) {
    std::vector<int64_t> ids;
    for (const auto& item : wide) {
        if (ids.size() >= limit) break;
        if (inScope(item, scope)) ids.push_back(item.id);
    }
    return ids;
}

struct MixedStore : ::testing::Test {
    app::testing::PaletteEnvironment env;
    std::vector<ClipStore::ClipScope> scopes;
    int64_t parent = 0, child = 0;

    void SetUp() override {
        const std::vector<std::string> words = {"alpha", "beta", "gamma", "delta", "alphabet",
                                                "tango", "taxi", "echo",  "eagle", "omega"};
        parent = env.store.folder("Work").id;
        child = env.store.folder("Work/Deep").id;
        const int64_t other = env.store.folder("Home").id;
        std::mt19937 random(7);
        auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
        for (int i = 0; i < 400; ++i) {
            std::string text = words[pick(words.size())] + " " + words[pick(words.size())] + " " +
                               std::to_string(i);
            ClipKind kind = ClipKind::text;
            std::optional<std::string> image;
            std::optional<std::string> app =
                std::vector<std::string>{"Editor", "Browser", "Screenshot"}[pick(3)];
            switch (i % 9) {
                case 1:
                    text = "https://example.com/" + text;
                    break;
                case 2:
                    text = "HTTP://upper.example/" + std::to_string(i);
                    break;
                case 3:
                    kind = ClipKind::image;
                    image = "/tmp/shot" + std::to_string(i) + (i % 2 ? ".png" : ".GIF");
                    break;
                case 4:
                    kind = ClipKind::ocr;
                    image = "/tmp/ocr" + std::to_string(i) + ".png";
                    break;
                case 5:
                    kind = ClipKind::file;
                    text = "/home/u/" + text;
                    break;
                default:
                    break;
            }
            const int64_t id = env.add(text, kind, app, image);
            ASSERT_NE(id, 0);
            if (i % 7 == 0) env.store.setTags(id, {"work", i % 2 ? "urgent" : "later"});
            if (i % 5 == 0)
                env.store.setFolder(id, std::vector<int64_t>{parent, child, other}[pick(3)]);
            if (i % 31 == 0) env.store.setPinned(id, true);
            if (i % 37 == 0) env.store.deleteClip(id);
        }
        for (int i = 0; i < 12; ++i) {
            const int64_t id =
                env.snippet("snip " + words[pick(words.size())] + " " + std::to_string(i),
                            words[pick(words.size())] + " body",
                            i % 3 ? std::optional<int64_t>(parent) : std::nullopt);
            if (i % 4 == 0) env.store.setTags(id, {"work"});
        }
        // A row of a kind this version does not know reads as text.
        env.sql("UPDATE clips SET kind = 'video' WHERE id = 10");

        scopes.push_back({});
        ClipStore::ClipScope s;
        s.folderIds = env.store.descendantIds(parent);
        scopes.push_back(s);
        s = {};
        s.folderIds = std::set<int64_t>{child};
        scopes.push_back(s);
        s = {};
        s.tag = "work";
        scopes.push_back(s);
        s = {};
        s.tag = "wor";  // a part of a tag is not the tag
        scopes.push_back(s);
        for (ClipKind kind : {ClipKind::text, ClipKind::image, ClipKind::ocr, ClipKind::file}) {
            s = {};
            s.kind = kind;
            scopes.push_back(s);
        }
        s = {};
        s.sourceApp = "Browser";
        scopes.push_back(s);
        s = {};
        s.snippetsOnly = true;
        scopes.push_back(s);
        const size_t plain = scopes.size();
        for (size_t i = 0; i < plain; ++i) {
            for (Class type : {Class::text, Class::link, Class::image, Class::gif,
                               Class::screenshot, Class::file}) {
                auto typed = scopes[i];
                typed.type = type;
                scopes.push_back(typed);
            }
        }
    }
};

TEST_F(MixedStore, ScopedSearchEqualsTheWideSearchFiltered) {
    const std::vector<std::string> queries = {"",     "a",    "al",   "alpha",     "ta", "e",
                                              "snip", "work", "#wor", "beta 1",    "  ", "zzz",
                                              "http", "\"",   "OR",   "omega echo"};
    for (const auto& query : queries) {
        const auto wide = env.store.search(query, 10000);
        for (size_t i = 0; i < scopes.size(); ++i) {
            for (int limit : {5, 60}) {
                EXPECT_EQ(idsOf(env.store.searchScoped(query, scopes[i], 10000, limit)),
                          expected(wide, scopes[i], static_cast<size_t>(limit)))
                    << "query '" << query << "' scope " << i << " limit " << limit;
            }
        }
    }
}

TEST_F(MixedStore, ScopedHistoryEqualsTheHistoryFiltered) {
    for (int window : {10000, 100}) {
        const auto wide = env.store.fetchHistory(window);
        for (size_t i = 0; i < scopes.size(); ++i) {
            EXPECT_EQ(idsOf(env.store.fetchHistoryScoped(scopes[i], window, 60)),
                      expected(wide, scopes[i], 60))
                << "scope " << i << " window " << window;
        }
    }
}

TEST_F(MixedStore, BatchLookupAndPinboardCountsEqualTheirSingleForms) {
    const std::vector<int64_t> ids = {37, 5, 999999, 1, 5, 74};
    std::vector<core::ClipItem> single;
    for (int64_t id : ids)
        if (auto item = env.store.clip(id)) single.push_back(*item);
    EXPECT_EQ(env.store.clips(ids), single);  // deleted rows included, order and repeats kept
    EXPECT_TRUE(env.store.clips({}).empty());

    // The explorer's counts: the same numbers as the two wide counts.
    auto byCount = [](auto list, auto name) {
        std::sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            return a.count != b.count ? a.count > b.count : name(a) < name(b);
        });
        return list;
    };
    auto kindName = [](const ClipStore::KindCount& k) {
        return std::string(core::rawValue(k.kind));
    };
    auto appName = [](const ClipStore::SourceAppCount& a) { return a.app; };
    EXPECT_EQ(env.store.explorerCounts(12).kinds, byCount(env.store.kindCounts(), kindName));
    auto apps = byCount(env.store.sourceAppCounts(12), appName);
    EXPECT_EQ(env.store.explorerCounts(12).apps, apps);
    apps.resize(std::min<size_t>(apps.size(), 2));
    EXPECT_EQ(env.store.explorerCounts(2).apps, apps);

    const auto counts = env.store.folderClipCounts();
    for (const auto& folder : env.store.folders()) {
        const auto it = counts.find(folder.id);
        EXPECT_EQ(it == counts.end() ? 0 : it->second, env.store.clipCount(folder.id))
            << folder.name;
    }
}

// Enough clips that a common word has more matches than are read by id, and more history than
// a scope without an index is walked before its clips are read at once: the other two plans.
TEST(ScopedSearchAtSize, ManyMatchesTakeTheWalkAndTheScopesOwnRows) {
    app::testing::PaletteEnvironment env;
    const int64_t board = env.store.folder("Board").id;
    for (int i = 0; i < 4600; ++i) {
        ClipKind kind = i % 9 == 4 ? ClipKind::image : ClipKind::text;
        std::optional<std::string> image;
        if (kind == ClipKind::image) image = "/i/" + std::to_string(i) + (i % 2 ? ".gif" : ".png");
        // "Rare" made only the oldest clips: a walk from the newest does not reach them.
        const std::string app = i < 40 ? "Rare" : (i % 3 ? "Editor" : "Browser");
        const int64_t id = env.add("common w" + std::to_string(i % 50) + " n" + std::to_string(i),
                                   kind, app, image);
        ASSERT_NE(id, 0);
        if (i % 97 == 0) env.store.setFolder(id, board);
        if (i % 89 == 0) env.store.setTags(id, {"marked"});
        if (i % 500 == 0) env.store.setPinned(id, true);
    }
    std::vector<ClipStore::ClipScope> scopes(8);
    scopes[0].sourceApp = "Browser";
    scopes[1].sourceApp = "Rare";
    scopes[2].sourceApp = "Browser";
    scopes[2].type = Class::gif;
    scopes[3].kind = ClipKind::image;
    scopes[4].kind = ClipKind::text;
    scopes[4].type = Class::gif;  // no text clip is a GIF: the walk finds none
    scopes[5].folderIds = std::set<int64_t>{board};
    scopes[6].tag = "marked";
    scopes[7].type = Class::link;
    for (const std::string query : {"common", "co", "w1"}) {
        const auto wide = env.store.search(query, 10000);
        for (size_t i = 0; i < scopes.size(); ++i)
            EXPECT_EQ(idsOf(env.store.searchScoped(query, scopes[i], 10000, 60)),
                      expected(wide, scopes[i], 60))
                << "query '" << query << "' scope " << i;
    }
}

TEST(ContentClass, EachClassOnTheEdgesOfItsRule) {
    auto item = [](ClipKind kind, std::string text, std::optional<std::string> app = {},
                   std::optional<std::string> image = {}, bool snippet = false) {
        core::ClipItem c;
        c.kind = kind;
        c.text = std::move(text);
        c.sourceApp = std::move(app);
        c.imagePath = std::move(image);
        if (snippet) c.name = "s";
        return c;
    };
    struct Case {
        const char* what;
        core::ClipItem clip;
        std::set<Class> classes;
    };
    const std::vector<Case> cases = {
        {"plain text", item(ClipKind::text, "hello"), {Class::text}},
        {"a link is not text", item(ClipKind::text, "https://a.b"), {Class::link}},
        {"an upper-case scheme is text", item(ClipKind::text, "HTTPS://a.b"), {Class::text}},
        {"a blank before the scheme is text", item(ClipKind::text, " http://a.b"), {Class::text}},
        {"an ocr link", item(ClipKind::ocr, "http://a.b"), {Class::link, Class::screenshot}},
        {"a snippet of any kind is text",
         item(ClipKind::file, "x", {}, {}, true),
         {Class::text, Class::file}},
        {"an image", item(ClipKind::image, "", "Editor", "/i/a.png"), {Class::image}},
        {"an image without a path or app", item(ClipKind::image, ""), {Class::image}},
        {"a GIF in capitals", item(ClipKind::image, "", {}, "/i/A.GIF"), {Class::gif}},
        {"a screenshot image",
         item(ClipKind::image, "", "Screenshot", "/i/s.png"),
         {Class::screenshot}},
        {"a text from Screenshot",
         item(ClipKind::text, "t", "Screenshot"),
         {Class::text, Class::screenshot}},
        {"a file", item(ClipKind::file, "/a/b"), {Class::file}},
    };
    for (const auto& c : cases) {
        std::set<Class> got;
        for (Class type :
             {Class::text, Class::link, Class::image, Class::gif, Class::screenshot, Class::file})
            if (ClipStore::isOfClass(c.clip, type)) got.insert(type);
        EXPECT_EQ(got, c.classes) << c.what;
    }
}

}  // namespace
