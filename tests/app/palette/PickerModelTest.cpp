// The palette model over the real store: scopes and their sources, type filters, chips and
// cycles, the debounced reload, selection, delete and undo, opening, the explorer, and the
// mends, each named after what broke.
#include <gtest/gtest.h>

#include <fstream>

#include "app/settings/TourEvents.h"
#include "base/NotificationCenter.h"
#include "core/EmojiCatalog.h"
#include "tests/app/palette/PaletteFixture.h"

namespace {

using app::ContentType;
using app::PickerFilter;
using app::PickerModel;
using app::testing::idsOf;
using core::ClipKind;
using Row = PickerModel::ExplorerRow;

struct PickerModelTest : ::testing::Test {
    app::testing::PaletteEnvironment env;
    PickerModel model{env.store,
                      env.stack,
                      env.defaults,
                      env.workspace,
                      env.scheduler,
                      env.clock,
                      env.scheduler.executor()};

    // The Parts' rule for a narrow scope, applied to the wide search: the oracle the model's
    // one-pass query must equal.
    std::vector<int64_t> wideThenFiltered(const std::string& query, int limit,
                                          const std::function<bool(const core::ClipItem&)>& keep,
                                          std::optional<ContentType> type) {
        std::vector<int64_t> ids;
        for (const auto& item : env.store.search(query, limit)) {
            if (!keep(item)) continue;
            if (type && !passes(item, *type)) continue;
            if (ids.size() < 60) ids.push_back(item.id);
        }
        return ids;
    }
    static bool passes(const core::ClipItem& item, ContentType type) {
        const bool link = item.text.rfind("http://", 0) == 0 || item.text.rfind("https://", 0) == 0;
        std::string path = item.imagePath.value_or("");
        for (auto& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool gif =
            item.imagePath && path.size() >= 4 && path.substr(path.size() - 4) == ".gif";
        switch (type) {
            case ContentType::text:
                return (item.kind == ClipKind::text || item.name) && !link;
            case ContentType::link:
                return link;
            case ContentType::image:
                return item.kind == ClipKind::image && item.sourceApp != "Screenshot" && !gif;
            case ContentType::gif:
                return gif;
            case ContentType::screenshot:
                return item.kind == ClipKind::ocr || item.sourceApp == "Screenshot";
            case ContentType::file:
                return item.kind == ClipKind::file;
        }
        return false;
    }
    std::vector<std::string> rowTitles() {
        std::vector<std::string> titles;
        for (const auto& row : model.explorerRows()) {
            switch (row.which) {
                case Row::Case::header:
                    titles.push_back("== " + row.title);
                    break;
                case Row::Case::folder:
                    titles.push_back(std::string(static_cast<size_t>(row.depth) * 2, ' ') +
                                     row.path + " (" + std::to_string(row.count) + ")" +
                                     (row.hasChildren ? (row.expanded ? " -" : " +") : ""));
                    break;
                case Row::Case::tag:
                    titles.push_back("#" + row.title + " (" + std::to_string(row.count) + ")");
                    break;
                case Row::Case::kind:
                    titles.push_back(app::kindLabel(row.kind) + " (" + std::to_string(row.count) +
                                     ")");
                    break;
                case Row::Case::app:
                    titles.push_back("app " + row.title + " (" + std::to_string(row.count) + ")");
                    break;
            }
        }
        return titles;
    }
    std::vector<std::string> chipKeys() {
        std::vector<std::string> keys;
        for (const auto& chip : model.chips()) keys.push_back(chip.key());
        return keys;
    }
};

// ---- Scopes -------------------------------------------------------------------------------

TEST_F(PickerModelTest, EachScopeTakesItsSourceOrderAndCut) {
    const int64_t work = env.store.folder("Work").id;
    const int64_t deep = env.store.folder("Work/Deep").id;
    for (int i = 0; i < 75; ++i) {
        const int64_t id = env.add((i % 3 ? "note " : "link https ") + std::to_string(i),
                                   ClipKind::text, i % 2 ? "Editor" : "Browser");
        if (i % 4 == 0) env.store.setFolder(id, i % 8 ? work : deep);
        if (i % 5 == 0) env.store.setTags(id, {"todo"});
    }
    env.add("https://example.com", ClipKind::text, "Browser");
    env.add("", ClipKind::image, "Screenshot", "/tmp/a.png");
    env.snippet("greeting", "hello there", work);
    env.snippet("sig", "regards");
    model.reset();

    struct Case {
        const char* what;
        PickerFilter filter;
        std::string query;
        std::optional<ContentType> type;
        int limit;
        std::function<bool(const core::ClipItem&)> keep;
    };
    const auto deepSet = env.store.descendantIds(work);
    auto all = [](const core::ClipItem&) { return true; };
    const std::vector<Case> cases = {
        {"clipboard, no text: 50 recent", PickerFilter::clipboard(), "", {}, 50, all},
        {"clipboard with a type: 10000 read, 60 shown", PickerFilter::clipboard(), "",
         ContentType::text, 10000, [](const core::ClipItem& c) { return !c.name; }},
        {"clipboard search: limit 50", PickerFilter::clipboard(), "note", {}, 50, all},
        {"clipboard search with a type", PickerFilter::clipboard(), "no", ContentType::link, 50,
         all},
        {"pinboard and its sub-pinboards",
         PickerFilter::folder(env.store.folders()[1], "Work"),
         "",
         {},
         10000,
         [&](const core::ClipItem& c) { return c.folderId && deepSet.count(*c.folderId); }},
        {"pinboard search",
         PickerFilter::folder(env.store.folders()[1], "Work"),
         "note",
         {},
         10000,
         [&](const core::ClipItem& c) { return c.folderId && deepSet.count(*c.folderId); }},
        {"tag",
         PickerFilter::tag("todo"),
         "",
         {},
         10000,
         [](const core::ClipItem& c) {
             return std::find(c.tags.begin(), c.tags.end(), "todo") != c.tags.end();
         }},
        {"kind",
         PickerFilter::kind(ClipKind::image),
         "",
         {},
         10000,
         [](const core::ClipItem& c) { return c.kind == ClipKind::image; }},
        {"app with a type", PickerFilter::app("Browser"), "link", ContentType::text, 10000,
         [](const core::ClipItem& c) { return c.sourceApp == "Browser"; }},
        {"snippets",
         PickerFilter::snippets(),
         "",
         {},
         10000,
         [](const core::ClipItem& c) { return c.name.has_value(); }},
    };
    ASSERT_EQ(env.store.folders()[1].name, "Work");
    for (const auto& c : cases) {
        model.setTypeFilter(c.type);
        model.setFilter(c.filter);
        model.setSearchText(c.query);
        auto expectedIds = wideThenFiltered(c.query, c.limit, c.keep, c.type);
        if (c.filter == PickerFilter::clipboard() && c.query.empty()) {
            // The history alone, without the snippets that an empty search puts first.
            expectedIds.clear();
            for (const auto& item : env.store.fetchHistory(c.limit))
                if ((!c.type || passes(item, *c.type)) && expectedIds.size() < 60)
                    expectedIds.push_back(item.id);
        }
        EXPECT_EQ(idsOf(model.items()), expectedIds) << c.what;
        EXPECT_LE(model.items().size(), 60u) << c.what;
        EXPECT_TRUE(model.itemsAnimated()) << c.what;
    }
    model.setTypeFilter(ContentType::text);
    model.setFilter(PickerFilter::clipboard());
    EXPECT_EQ(model.items().size(), 60u);  // more than 60 match: the cut
}

TEST_F(PickerModelTest, StackShowsItsLiveClipsInStackOrderWhateverTheSearch) {
    const int64_t a = env.add("first");
    const int64_t b = env.add("https://second.example");
    const int64_t c = env.add("third");
    for (int64_t id : {c, a, b}) env.stack.add(id);
    env.store.deleteClip(a);
    model.reset();
    model.setFilter(PickerFilter::stack());
    model.setSearchText("nothing matches this");
    EXPECT_EQ(idsOf(model.items()), (std::vector<int64_t>{c, b}));
    EXPECT_FALSE(model.itemsAnimated());
    model.setTypeFilter(ContentType::link);
    EXPECT_EQ(idsOf(model.items()), (std::vector<int64_t>{b}));
}

TEST_F(PickerModelTest, EmojiCardsIgnoreTheTypeFilterAndCarryNegativeIds) {
    model.reset();
    model.showEmoji();
    ASSERT_EQ(model.items().size(), 400u);
    EXPECT_EQ(model.items().front().id, -1);
    EXPECT_EQ(model.items().back().id, -400);
    const auto& first = model.items().front();
    const core::Emoji emoji = core::EmojiCatalog::search("", 1).front();
    EXPECT_EQ(first.text, emoji.character);
    EXPECT_EQ(first.sourceApp, emoji.name);
    EXPECT_EQ(first.name, emoji.name);
    EXPECT_EQ(first.createdAt, env.clock.now());
    EXPECT_EQ(first.modifiedAt, base::kDistantPast);
    EXPECT_TRUE(first.uuid.empty());
    EXPECT_TRUE(first.tags.empty());
    const auto before = model.items();
    model.setTypeFilter(ContentType::image);
    EXPECT_EQ(model.items(), before);
    model.setSearchText("smile");
    ASSERT_FALSE(model.items().empty());
    EXPECT_EQ(model.items().front().id, -1);
}

TEST_F(PickerModelTest, EachTypeKeepsItsClips) {
    const int64_t text = env.add("plain words");
    const int64_t link = env.add("https://example.com");
    const int64_t upper = env.add("HTTP://example.com");
    const int64_t image = env.add("", ClipKind::image, "Editor", "/i/a.png");
    const int64_t gif = env.add("", ClipKind::image, "Browser", "/i/b.GIF");
    const int64_t shot = env.add("", ClipKind::image, "Screenshot", "/i/s.png");
    const int64_t ocr = env.add("recognised", ClipKind::ocr, std::nullopt, "/i/o.png");
    const int64_t file = env.add("/home/u/a.txt", ClipKind::file);
    for (int64_t id : {file, ocr, shot, gif, image, upper, link, text}) env.stack.add(id);
    const std::vector<std::pair<ContentType, std::vector<int64_t>>> cases = {
        {ContentType::text, {text, upper}},     {ContentType::link, {link}},
        {ContentType::image, {image}},          {ContentType::gif, {gif}},
        {ContentType::screenshot, {shot, ocr}}, {ContentType::file, {file}},
    };
    model.reset();
    for (const auto& [type, ids] : cases) {
        model.setTypeFilter(type);
        model.setFilter(PickerFilter::clipboard());  // the store's rule, in SQL
        auto newestFirst = ids;
        std::sort(newestFirst.rbegin(), newestFirst.rend());
        EXPECT_EQ(idsOf(model.items()), newestFirst) << static_cast<int>(type);
        model.setFilter(PickerFilter::stack());  // the model's rule, on the stack's clips
        std::vector<int64_t> stackOrder = ids;
        std::sort(stackOrder.rbegin(), stackOrder.rend());
        EXPECT_EQ(idsOf(model.items()), stackOrder) << static_cast<int>(type);
    }
}

// ---- Chips and cycles ---------------------------------------------------------------------

TEST_F(PickerModelTest, ChipsOfAnEmptyStoreAreTheThreeFixedOnes) {
    model.reset();
    EXPECT_EQ(chipKeys(), (std::vector<std::string>{"clipboard", "snippets", "emoji"}));
    EXPECT_TRUE(model.items().empty());
    EXPECT_EQ(model.catalog().size(), 2u);
}

TEST_F(PickerModelTest, ChipsAddStackTopTagFourRecentsAndTheCurrentScopeOnce) {
    const int64_t a = env.add("a");
    env.store.setTags(a, {"top"});
    env.stack.add(a);
    std::vector<int64_t> boards;
    for (const char* name : {"P1", "P2", "P3", "P4", "P5"})
        boards.push_back(env.store.folder(name).id);
    // Five recent keys: the second names a pinboard that is gone and still uses a place.
    env.defaults.set(PickerModel::kRecentScopesKey,
                     std::vector<std::string>{"folder:" + std::to_string(boards[0]), "folder:999",
                                              "tag:top", "folder:" + std::to_string(boards[2]),
                                              "folder:" + std::to_string(boards[3])});
    model.reset();
    model.setFilter(model.catalog()[2]);  // P1, already a recent chip
    EXPECT_EQ(chipKeys(),
              (std::vector<std::string>{"clipboard", "snippets", "emoji", "stack", "tag:top",
                                        "folder:" + std::to_string(boards[0]),
                                        "folder:" + std::to_string(boards[2])}));
    model.setFilter(model.catalog()[6]);  // P5: not among the chips, so it comes last
    EXPECT_EQ(chipKeys().back(), "folder:" + std::to_string(boards[4]));
    EXPECT_EQ(chipKeys().size(), 8u);
}

TEST_F(PickerModelTest, BothCyclesWrap) {
    model.reset();
    model.setTypeFilter(ContentType::file);
    model.cycleType(1);
    EXPECT_EQ(model.typeFilter(), std::nullopt);
    model.cycleType(-1);
    EXPECT_EQ(model.typeFilter(), ContentType::file);
    model.cycleType(2);
    EXPECT_EQ(model.typeFilter(), ContentType::text);
    model.toggleType(ContentType::gif);
    model.toggleType(ContentType::gif);
    EXPECT_EQ(model.typeFilter(), std::nullopt);

    model.cycleFilter(-1);
    EXPECT_EQ(model.filter(), PickerFilter::emoji());
    model.cycleFilter(1);
    EXPECT_EQ(model.filter(), PickerFilter::clipboard());
    model.setFilter(PickerFilter::kind(ClipKind::file));  // a chip only while it is the scope
    model.cycleFilter(1);
    EXPECT_EQ(model.filter(), PickerFilter::clipboard());
}

TEST_F(PickerModelTest, QuickScopesAndResetKeepWhatTheyShould) {
    const int64_t a = env.add("a");
    env.store.setTags(a, {"most"});
    model.reset();
    model.jumpToTopTag();
    EXPECT_EQ(model.filter(), PickerFilter::tag("most"));
    EXPECT_EQ(env.defaults.stringList(PickerModel::kRecentScopesKey),
              (std::vector<std::string>{"tag:most"}));
    model.setTypeFilter(ContentType::text);
    model.setPreviewOpen(true);
    model.setCheatSheetOpen(true);
    model.setSearchText("x");
    model.reset();
    EXPECT_EQ(model.filter(), PickerFilter::clipboard());
    EXPECT_EQ(model.searchText(), "");
    EXPECT_EQ(model.typeFilter(), ContentType::text);
    EXPECT_TRUE(model.previewOpen());
    EXPECT_TRUE(model.cheatSheetOpen());
    model.showMostRecent();
    EXPECT_EQ(model.typeFilter(), std::nullopt);
}

TEST_F(PickerModelTest, RecentScopesKeepSixNewestFirstAndOnlyPinboardsAndTags) {
    env.defaults.set(PickerModel::kRecentScopesKey,
                     std::vector<std::string>{"tag:work", "folder:3"});
    PickerModel::recordRecent(PickerFilter::tag("work"), env.defaults);
    EXPECT_EQ(env.defaults.stringList(PickerModel::kRecentScopesKey),
              (std::vector<std::string>{"tag:work", "folder:3"}));
    core::ClipFolder nine;
    nine.id = 9;
    PickerModel::recordRecent(PickerFilter::folder(nine, "Nine"), env.defaults);
    EXPECT_EQ(env.defaults.stringList(PickerModel::kRecentScopesKey),
              (std::vector<std::string>{"folder:9", "tag:work", "folder:3"}));
    for (const char* t : {"a", "b", "c", "d"})
        PickerModel::recordRecent(PickerFilter::tag(t), env.defaults);
    PickerModel::recordRecent(PickerFilter::kind(ClipKind::image), env.defaults);
    PickerModel::recordRecent(PickerFilter::app("Editor"), env.defaults);
    EXPECT_EQ(
        env.defaults.stringList(PickerModel::kRecentScopesKey),
        (std::vector<std::string>{"tag:d", "tag:c", "tag:b", "tag:a", "folder:9", "tag:work"}));
}

TEST_F(PickerModelTest, TheCatalogSortsWholePathsCaseBlindParentsFirst) {
    const int64_t b = env.store.folder("b").id;
    const int64_t a = env.store.folder("A").id;
    const int64_t c = env.store.folder("A/c").id;
    const int64_t e = env.store.folder("Émile").id;
    const int64_t z = env.store.folder("Zed").id;
    std::vector<int64_t> order;
    for (const auto& f : PickerModel::buildCatalog(env.store))
        if (f.which() == PickerFilter::Case::folder) order.push_back(f.folderValue().id);
    EXPECT_EQ(order, (std::vector<int64_t>{a, c, b, e, z}));

    // Equal paths keep the order they came in.
    core::ClipFolder one, two;
    one.id = 1;
    two.id = 2;
    std::vector<std::pair<core::ClipFolder, std::string>> same = {{two, "same"}, {one, "Same"}};
    PickerModel::sortByPath(same, "en_US");
    EXPECT_EQ(same.front().first.id, 2);
}

// ---- Loading on store changes -------------------------------------------------------------

TEST_F(PickerModelTest, ABurstOfChangesReloadsOnceAfterTheLastAndNeverWhileInactive) {
    model.reset();
    int reloads = 0;
    QObject::connect(&model, &PickerModel::catalogChanged, [&] { ++reloads; });
    model.setActive(true);
    for (int i = 0; i < 4; ++i) {
        env.add("burst " + std::to_string(i));
        env.scheduler.advance(0.1);
    }
    EXPECT_EQ(reloads, 0);
    env.scheduler.advance(0.14);
    EXPECT_EQ(reloads, 0);
    env.scheduler.advance(0.02);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(model.items().size(), 4u);
    env.scheduler.advance(5);
    EXPECT_EQ(reloads, 1);

    model.setActive(false);
    env.add("while closed");
    env.scheduler.advance(5);
    EXPECT_EQ(reloads, 1);
    // A reload that was pending when the palette closed does not run either.
    model.setActive(true);
    env.add("pending");
    model.setActive(false);
    env.scheduler.advance(5);
    EXPECT_EQ(reloads, 1);
}

TEST_F(PickerModelTest, ARenamedPinboardStaysTheScopeADeletedOneFallsBack) {
    const auto board = env.store.folder("Old");
    const int64_t in = env.add("inside");
    env.store.setFolder(in, board.id);
    model.reset();
    model.setFilter(model.catalog()[2]);
    env.store.renameFolder(board.id, "New");
    model.reloadItems();
    EXPECT_EQ(model.filter().label(), "New");
    EXPECT_EQ(model.filter().folderValue().name, "New");
    EXPECT_EQ(idsOf(model.items()), (std::vector<int64_t>{in}));
    env.store.deleteFolder(board.id);
    model.reloadItems();
    EXPECT_EQ(model.filter(), PickerFilter::clipboard());

    // A kind scope whose clips are gone stays, with no cards.
    model.setFilter(PickerFilter::kind(ClipKind::file));
    model.reloadItems();
    EXPECT_EQ(model.filter(), PickerFilter::kind(ClipKind::file));
    EXPECT_TRUE(model.items().empty());
}

TEST_F(PickerModelTest, TourEventsForASearchAndTheExplorer) {
    int searches = 0, opens = 0;
    auto& center = base::NotificationCenter::defaultCenter();
    const auto t1 = center.addObserver(app::TourEvents::paletteDidSearch, &model, nullptr,
                                       [&](const base::Notification&) { ++searches; });
    const auto t2 = center.addObserver(app::TourEvents::explorerDidOpen, &model, nullptr,
                                       [&](const base::Notification&) { ++opens; });
    model.reset();
    EXPECT_EQ(searches, 0);
    model.setSearchText("  ");  // blanks are not empty
    model.setSearchText("  ");
    EXPECT_EQ(searches, 2);
    model.setExplorerSearch("zz");
    model.setExplorerSelection(3);
    model.setExplorerOpen(true);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(model.explorerSearch(), "");
    EXPECT_EQ(model.explorerSelection(), 0);
    model.setExplorerOpen(false);
    EXPECT_EQ(opens, 1);
    center.removeObserver(t1);
    center.removeObserver(t2);
}

// ---- Selection ----------------------------------------------------------------------------

TEST_F(PickerModelTest, SelectionSequences) {
    for (int i = 0; i < 8; ++i) env.add("card " + std::to_string(i));
    model.reset();
    struct Step {
        std::function<void()> action;
        int focused;
        std::set<int> selection;
    };
    const std::vector<Step> steps = {
        {[&] { model.moveSelection(-1, false); }, 0, {}},
        {[&] { model.select(1); }, 1, {}},
        {[&] { model.moveSelection(1, true); }, 2, {1, 2}},
        {[&] { model.moveSelection(1, true); }, 3, {1, 2, 3}},
        {[&] { model.moveSelection(1, false); }, 4, {}},
        {[&] { model.toggleSelection(4); }, 4, {4}},
        {[&] { model.toggleSelection(4); }, 4, {}},
        {[&] { model.select(1); }, 1, {}},
        {[&] { model.extendSelection(4); }, 4, {1, 2, 3, 4}},
        {[&] { model.select(99); }, 4, {1, 2, 3, 4}},
        {[&] { model.moveSelection(50, false); }, 7, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].action();
        EXPECT_EQ(model.selectedIndex(), steps[i].focused) << "step " << i;
        EXPECT_EQ(model.selection(), steps[i].selection) << "step " << i;
    }
    model.toggleSelection(0);
    model.toggleSelection(2);
    EXPECT_EQ(model.selectedItems().size(), 2u);  // 0 and 2 selected, 2 focused
    EXPECT_EQ(model.selectedItem()->id, model.items()[2].id);
    model.refresh();
    EXPECT_EQ(model.selectedIndex(), 0);
    EXPECT_TRUE(model.selection().empty());
}

// ---- Delete and undo ----------------------------------------------------------------------

TEST_F(PickerModelTest, DeleteAndUndoBatchesWithTheirTexts) {
    for (int i = 0; i < 6; ++i) env.add("clip " + std::to_string(i));
    model.reset();
    const auto before = idsOf(model.items());
    model.select(1);
    model.extendSelection(3);
    model.deleteSelected();
    EXPECT_EQ(model.items().size(), 3u);
    model.deleteSelected();  // the new first card alone
    EXPECT_EQ(model.items().size(), 2u);
    model.undoDelete();
    EXPECT_EQ(model.items().size(), 3u);
    model.undoDelete();
    EXPECT_EQ(idsOf(model.items()), before);
    model.undoDelete();
    EXPECT_EQ(env.hud(), (std::vector<std::string>{
                             "Deleted 3 clips — Ctrl+Z to undo [trash]",
                             "Deleted clip — Ctrl+Z to undo [trash]",
                             "Restored clip [arrow.uturn.backward]",
                             "Restored 3 clips [arrow.uturn.backward]",
                             "Nothing to undo [arrow.uturn.backward]",
                         }));
}

TEST_F(PickerModelTest, TheCardMenuDeletesTheClickedCardAlone) {
    for (int i = 0; i < 4; ++i) env.add("clip " + std::to_string(i));
    model.reset();
    model.toggleSelection(1);
    model.toggleSelection(2);
    const auto clicked = model.items()[3];
    model.deleteItem(clicked);
    EXPECT_EQ(model.items().size(), 3u);
    EXPECT_TRUE(env.store.clip(clicked.id)->deleted);
    model.undoDelete();
    EXPECT_EQ(model.items().size(), 4u);
    EXPECT_EQ(env.hud(), (std::vector<std::string>{"Deleted — Ctrl+Z to undo [trash]",
                                                   "Restored clip [arrow.uturn.backward]"}));
}

TEST_F(PickerModelTest, AnImageClipsFileIsBackAfterUndo) {
    const auto path = env.store.imagesDirectory() / "clip-test.png";
    std::ofstream(path, std::ios::binary) << "png bytes";
    const int64_t id = env.add("", ClipKind::image, "Editor", path.string());
    model.reset();
    ASSERT_EQ(model.items().front().id, id);
    model.deleteSelected();
    EXPECT_FALSE(std::filesystem::exists(path));
    model.undoDelete();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(idsOf(model.items()), (std::vector<int64_t>{id}));
}

TEST_F(PickerModelTest, DeleteInTheEmojiScopeDidPushABatchAndClaimADeletion) {
    model.reset();
    model.showEmoji();
    model.toggleSelection(2);
    model.deleteSelected();
    model.deleteItem(model.items()[0]);
    model.undoDelete();
    EXPECT_EQ(env.hud(), (std::vector<std::string>{"Nothing to undo [arrow.uturn.backward]"}));
}

TEST_F(PickerModelTest, UndoOfClipsThatExpiredForGoodClaimedTheyWereRestored) {
    env.clock.advance(1);
    const auto secret =
        env.store.insert("123456", ClipKind::text, {.expiresAt = env.clock.now() + 60});
    ASSERT_TRUE(secret);
    const int64_t kept = env.add("kept");
    model.reset();
    model.select(1);
    model.deleteSelected();  // the secret
    model.deleteSelected();  // "kept", with the secret
    env.clock.advance(61);
    env.store.sweepExpired();
    model.undoDelete();  // "kept" comes back; the count says one
    model.undoDelete();  // the secret is gone for good
    EXPECT_EQ(idsOf(model.items()), (std::vector<int64_t>{kept}));
    EXPECT_EQ(env.hud(), (std::vector<std::string>{
                             "Deleted clip — Ctrl+Z to undo [trash]",
                             "Deleted clip — Ctrl+Z to undo [trash]",
                             "Restored clip [arrow.uturn.backward]",
                             "Nothing to undo [arrow.uturn.backward]",
                         }));
}

// ---- Open ---------------------------------------------------------------------------------

TEST_F(PickerModelTest, OpenSelectedOpensLinksFilesAndImages) {
    struct Case {
        const char* what;
        ClipKind kind;
        std::string text;
        std::optional<std::string> image;
        std::optional<std::string> opened;  // none: "Nothing to open"
    };
    const std::vector<Case> cases = {
        {"a link with blanks around it",
         ClipKind::text,
         "  https://example.com/a?b=1 \n",
         {},
         "url https://example.com/a?b=1"},
        {"http", ClipKind::text, "http://example.org", {}, "url http://example.org"},
        {"an upper-case scheme is not a link", ClipKind::text, "HTTPS://example.com", {}, {}},
        {"a word starting with http", ClipKind::text, "httpd.conf", {}, {}},
        {"a link inside prose", ClipKind::text, "see https://example.com now", {}, {}},
        {"a file clip opens its first file",
         ClipKind::file,
         "\n/home/u/a.txt\n/home/u/b.txt",
         {},
         "file /home/u/a.txt"},
        {"a file clip without lines", ClipKind::file, "\n\n", {}, {}},
        {"an image opens its file", ClipKind::image, "", "/data/images/clip-1.png",
         "file /data/images/clip-1.png"},
        {"an ocr clip opens its image", ClipKind::ocr, "words", "/data/images/ocr-1.png",
         "file /data/images/ocr-1.png"},
        {"plain text", ClipKind::text, "just words", {}, {}},
    };
    for (const auto& c : cases) {
        env.add(c.text, c.kind, std::nullopt, c.image);
        const core::ClipItem item = env.store.fetchHistory(1).front();
        model.reset();
        int closes = 0;
        auto connection = QObject::connect(&model, &PickerModel::closeRequested, [&] { ++closes; });
        const size_t openedBefore = env.workspace.openings().size();
        const size_t linesBefore = env.hud().size();
        model.openSelected();
        if (c.opened) {
            ASSERT_EQ(env.workspace.openings().size(), openedBefore + 1) << c.what;
            EXPECT_EQ(env.workspace.openings().back(), *c.opened) << c.what;
            EXPECT_EQ(closes, 1) << c.what;
        } else {
            EXPECT_EQ(env.workspace.openings().size(), openedBefore) << c.what;
            EXPECT_EQ(closes, 0) << c.what;
            EXPECT_EQ(env.hud().size(), linesBefore + 1) << c.what;
            EXPECT_EQ(env.hud().back(), "Nothing to open [questionmark.circle]") << c.what;
        }
        QObject::disconnect(connection);
        env.store.deleteClip(item.id);
    }
    model.reset();
    const size_t lines = env.hud().size();
    model.openSelected();  // no cards: nothing at all
    EXPECT_EQ(env.hud().size(), lines);
}

TEST_F(PickerModelTest, MenuOpenAfterAReloadDidOpenAnotherClip) {
    const int64_t link = env.add("https://clicked.example");
    model.reset();
    model.setActive(true);
    const core::ClipItem clicked = model.items()[0];  // the menu is built for card 0
    // While the menu's loop runs, a capture reloads the cards: card 0 is now another clip.
    env.add("https://other.example");
    env.scheduler.advance(0.3);
    ASSERT_NE(model.items()[0].id, link);
    model.open(clicked);
    EXPECT_EQ(env.workspace.openings(), (std::vector<std::string>{"url https://clicked.example"}));
    EXPECT_EQ(model.selectedItem()->id, link);

    env.store.deleteClip(link);
    model.reloadItems();
    model.open(clicked);  // no longer shown
    EXPECT_EQ(env.workspace.openings().size(), 1u);
    EXPECT_EQ(env.hud().back(), "Nothing to open [questionmark.circle]");
}

// ---- Explorer -----------------------------------------------------------------------------

struct ExplorerTest : PickerModelTest {
    int64_t parent = 0, child = 0, images = 0;
    void SetUp() override {
        parent = env.store.folder("Parent").id;
        child = env.store.folder("Parent/Child").id;
        images = env.store.folder("Imagery").id;
        const int64_t a = env.add("in parent", ClipKind::text, "Editor");
        const int64_t b = env.add("in child", ClipKind::text, "Image Viewer");
        const int64_t c = env.add("", ClipKind::image, "Browser", "/i/x.png");
        env.store.setFolder(a, parent);
        env.store.setFolder(b, child);
        env.store.setFolder(c, images);
        env.store.setTags(a, {"imagine", "work"});
        env.store.setTags(b, {"work"});
        model.reset();
        model.setExplorerOpen(true);
    }
};

TEST_F(ExplorerTest, RowsForEachKindOfQuery) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"",
         {"== Pinboards", "Imagery (1)", "Parent (2) -", "  Parent/Child (1)", "== Tags",
          "#work (2)", "#imagine (1)", "== Types", "Text (2)", "Images (1)", "== Apps",
          "app Browser (1)", "app Editor (1)", "app Image Viewer (1)"}},
        {"/par", {"== Pinboards", "Parent (2)", "Parent/Child (1)"}},
        {" /PAR\t", {"== Pinboards", "Parent (2)", "Parent/Child (1)"}},
        {"#wo", {"== Tags", "#work (2)"}},
        {"ima",
         {"== Pinboards", "Imagery (1)", "== Tags", "#imagine (1)", "== Types", "Images (1)",
          "== Apps", "app Image Viewer (1)"}},
        {"nothing", {}},
    };
    for (const auto& [query, rows] : cases) {
        model.setExplorerSearch(query);
        EXPECT_EQ(rowTitles(), rows) << "'" << query << "'";
    }
}

TEST_F(ExplorerTest, MovesSkipHeadersAndStopAtTheEnds) {
    EXPECT_EQ(model.explorerSelection(), 0);
    model.explorerMove(1);
    EXPECT_EQ(model.explorerSelection(), 1);
    model.explorerMove(-1);  // only a header above
    EXPECT_EQ(model.explorerSelection(), 1);
    model.setExplorerSelection(3);
    model.explorerMove(1);  // over the "Tags" header
    EXPECT_EQ(model.explorerSelection(), 5);
    model.setExplorerSelection(static_cast<int>(model.explorerRows().size()) - 1);
    model.explorerMove(1);
    EXPECT_EQ(model.explorerSelection(), static_cast<int>(model.explorerRows().size()) - 1);
}

TEST_F(ExplorerTest, CollapseFirstClosesTheFocusedPinboardThenGoesToItsParent) {
    model.setExplorerSelection(3);  // Parent/Child
    model.explorerCollapse();       // a pinboard without children leaves the expanded set
    EXPECT_FALSE(model.expandedFolderIds().count(child));
    EXPECT_EQ(rowTitles()[3], "  Parent/Child (1)");
    model.explorerCollapse();  // now the parent closes and takes the focus
    EXPECT_EQ(model.explorerSelection(), 2);
    EXPECT_EQ(rowTitles()[2], "Parent (2) +");
    EXPECT_EQ(rowTitles()[3], "== Tags");
    model.explorerCollapse();  // a closed top-level pinboard stays as it is
    EXPECT_EQ(model.explorerSelection(), 2);
    model.explorerExpand();
    EXPECT_EQ(rowTitles()[3], "  Parent/Child (1)");
    EXPECT_EQ(model.explorerSelection(), 2);
}

TEST_F(ExplorerTest, ActivateMakesTheRowTheScopeAndRemembersOnlyPinboardsAndTags) {
    model.explorerActivate();  // a header: nothing, the explorer stays open
    EXPECT_TRUE(model.explorerOpen());
    model.setExplorerSearch("ima");
    model.setExplorerSelection(5);  // Images
    model.explorerActivate();
    EXPECT_EQ(model.filter(), PickerFilter::kind(ClipKind::image));
    EXPECT_FALSE(model.explorerOpen());
    EXPECT_EQ(model.items().size(), 1u);
    EXPECT_FALSE(env.defaults.stringList(PickerModel::kRecentScopesKey));
    model.setExplorerOpen(true);
    model.setExplorerSelection(2);  // Parent
    model.explorerActivate();
    EXPECT_EQ(model.filter().label(), "Parent");
    EXPECT_EQ(model.items().size(), 2u);  // its sub-pinboard's clip included
    EXPECT_EQ(env.defaults.stringList(PickerModel::kRecentScopesKey),
              (std::vector<std::string>{"folder:" + std::to_string(parent)}));
}

TEST_F(ExplorerTest, RowsFollowStoreChanges) {
    const auto before = rowTitles();
    env.add("another", ClipKind::file, "Files");
    env.scheduler.runPending();
    EXPECT_NE(rowTitles(), before);
}

TEST_F(ExplorerTest, SlashAloneListedNoPinboards) {
    model.setExplorerSearch("/");
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"== Pinboards", "Imagery (1)", "Parent (2)",
                                                     "Parent/Child (1)"}));
    model.setExplorerSearch("#");  // as "#" alone lists every tag
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"== Tags", "#work (2)", "#imagine (1)"}));
}

TEST_F(ExplorerTest, AnOrphanOrACycleDidVanishFromTheTree) {
    // An orphan: its parent row is deleted. A cycle: two pinboards that are each other's parent.
    const int64_t gone = env.store.folder("Gone").id;
    const int64_t orphan = env.store.folder("Gone/Orphan").id;
    const int64_t x = env.store.folder("Xa").id;
    const int64_t y = env.store.folder("Yb").id;
    env.sql("UPDATE folders SET deleted = 1 WHERE id = " + std::to_string(gone));
    env.sql("UPDATE folders SET parent_id = " + std::to_string(y) +
            " WHERE id = " + std::to_string(x));
    env.sql("UPDATE folders SET parent_id = " + std::to_string(x) +
            " WHERE id = " + std::to_string(y));
    env.store.setFolder(env.add("in y"), y);
    (void)orphan;
    model.reset();
    model.setExplorerOpen(true);
    EXPECT_EQ(rowTitles(),
              (std::vector<std::string>{"== Pinboards", "Imagery (1)", "Orphan (0)", "Parent (2) -",
                                        "  Parent/Child (1)", "Yb/Xa (1) -", "  Xa/Yb (1) -",
                                        "== Tags", "#work (2)", "#imagine (1)", "== Types",
                                        "Text (3)", "Images (1)", "== Apps", "app Browser (1)",
                                        "app Editor (1)", "app Image Viewer (1)"}));
}

}  // namespace
