// Row forms of the History tab, the Snippets tab's sections and import, and the Pinboards tab's
// tree, colours, counts and menu.
#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractItemModelTester>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "app/cards/RelativeAge.h"
#include "app/menubar/ClipRow.h"
#include "app/menubar/EmptyState.h"
#include "app/menubar/HistoryTab.h"
#include "app/menubar/PinboardsTab.h"
#include "app/menubar/SnippetsTab.h"
#include "core/ClipStore.h"
#include "tests/app/menubar/MenubarFixture.h"

namespace app::menubar {
namespace {

// The one QApplication of this program is set up in MainViewTest.cpp.

using testing::settle;

struct TabsTest : ::testing::Test {
    testing::MenubarEnvironment m;
    core::ClipStore& store = m.env.store;
};

// --- row forms ----------------------------------------------------------------------------------

TEST_F(TabsTest, RowFormsFooterAndChips) {
    const core::Time now = 1'700'000'000.0;
    core::ClipItem text;
    text.id = 1;
    text.text = "  hello\nworld  ";
    text.createdAt = now - 300;
    core::ClipItem ocr = text;
    ocr.kind = core::ClipKind::ocr;
    ocr.sourceApp = "Screenshot";
    core::ClipItem secret = text;
    secret.expiresAt = now + 60;
    core::ClipItem missingImage = text;
    missingImage.kind = core::ClipKind::image;
    missingImage.imagePath = "/nonexistent/clip.png";
    QImage pixels(80, 40, QImage::Format_RGB32);
    pixels.fill(Qt::blue);

    const kit::Color secondary = kit::ColorToken::Secondary;
    const QString age = RelativeAge::text(now - 300, now);
    using Part = ClipRow::FooterPart;
    EXPECT_EQ(ClipRow(text, std::nullopt, {}).footer(now),
              (std::vector<Part>{{"", age, secondary}}));
    EXPECT_EQ(ClipRow(ocr, std::nullopt, {}).footer(now),
              (std::vector<Part>{{"text.viewfinder", "", secondary},
                                 {"", "Screenshot", secondary},
                                 {"", age, secondary}}));
    EXPECT_EQ(ClipRow(secret, std::nullopt, {}).footer(now).back(),
              (Part{"timer", "expires", kit::ColorToken::Orange}));
    EXPECT_FALSE(ClipRow(missingImage, std::nullopt, {}).usesImageForm());
    EXPECT_TRUE(ClipRow(missingImage, std::nullopt, pixels).usesImageForm());
    EXPECT_EQ(ClipRow(missingImage, std::nullopt, pixels).height(360),
              static_cast<int>(2 * ClipRow::kVertical + 40));

    core::ClipItem tagged = text;
    tagged.tags = {"work", "urgent"};
    EXPECT_EQ(ClipRow(tagged, std::string("Work/Clients"), {}).chips(),
              (QStringList{"Work/Clients", "#work", "#urgent"}));
    EXPECT_TRUE(ClipRow(text, std::nullopt, {}).chips().isEmpty());
    EXPECT_EQ(ClipRow(text, std::string("A/B"), {}).folderChipColor(),
              ClipRow(tagged, std::string("A/B"), {}).folderChipColor());
    EXPECT_EQ(*ClipRow(text, std::string("Work"), {}).folderChipColor(),
              CardStyle::palette("Work"));
    // Chips add a line.
    EXPECT_GT(ClipRow(tagged, std::nullopt, {}).height(360),
              ClipRow(text, std::nullopt, {}).height(360));
}

// A clip of a megabyte was laid out whole for every row height at every reload.
TEST_F(TabsTest, AHugeClipIsLaidOutAsTwoLinesWorthOfText) {
    core::ClipItem huge;
    huge.id = 1;
    huge.text = std::string(1 << 20, 'w');
    for (std::size_t i = 7; i < huge.text.size(); i += 8) huge.text[i] = ' ';
    core::ClipItem twoLines = huge;
    twoLines.text = std::string(600, 'w');
    for (std::size_t i = 7; i < twoLines.text.size(); i += 8) twoLines.text[i] = ' ';
    EXPECT_EQ(ClipRow(huge, std::nullopt, {}).height(360),
              ClipRow(twoLines, std::nullopt, {}).height(360));
    // A cut inside a character stays valid UTF-8 / UTF-16.
    core::ClipItem emoji = huge;
    emoji.text.clear();
    for (int i = 0; i < 2000; ++i) emoji.text += "\U0001F600";
    EXPECT_GT(ClipRow(emoji, std::nullopt, {}).height(360), 0);
}

TEST_F(TabsTest, ListModelsPassTheModelTester) {
    for (int i = 0; i < 30; ++i) m.text("clip " + std::to_string(i));
    store.folder("Work/Clients");
    store.createSnippet({"S", "t"});
    for (int64_t tab : {0, 1, 2}) {
        auto view = m.makeView(tab);
        auto* list = view->tabContent()->findChild<PaintedList*>();
        ASSERT_NE(list, nullptr) << tab;
        QAbstractItemModelTester tester(list->model(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        m.text("one more");
        m.watcher->reload("");
        m.watcher->reload("clip 1");
        EXPECT_GT(list->model()->rowCount(), 0) << tab;
    }
}

TEST_F(TabsTest, AClipInADeletedPinboardShowsNoChipAndImagesLoadThroughTheList) {
    const int64_t id = m.text("filed");
    const core::ClipFolder work = store.folder("Work");
    store.setFolder(id, work.id);
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::green);
    const std::string path = (store.imagesDirectory() / "clip-test.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    m.env.clock.advance(1);
    store.insert("", core::ClipKind::image, {.imagePath = path});
    auto view = m.makeView();
    HistoryTab* tab = view->historyTab();
    ASSERT_EQ(tab->rows().size(), 2u);
    EXPECT_TRUE(tab->rows()[0].usesImageForm());
    EXPECT_EQ(tab->rows()[1].chips(), QStringList{"Work"});
    store.deleteFolder(work.id);
    m.watcher->reload("");
    EXPECT_TRUE(tab->rows()[1].chips().isEmpty());
}

TEST_F(TabsTest, RelativeAgesInTheirLargestUnit) {
    const core::Time t = 1'700'000'000.0;
    EXPECT_EQ(RelativeAge::text(t, t, "en_US"), "now");
    EXPECT_EQ(RelativeAge::text(t + 50, t, "en_US"), "now");  // future
    EXPECT_EQ(RelativeAge::text(t - 12, t, "en_US"), "12 sec. ago");
    EXPECT_EQ(RelativeAge::text(t - 5 * 60 - 7, t, "en_US"), "5 min. ago");
    EXPECT_EQ(RelativeAge::text(t - 3 * 86400, t, "en_US"), "3 days ago");
    EXPECT_EQ(RelativeAge::text(t - 400 * 86400, t, "en_US"), "1 yr. ago");
    EXPECT_NEAR(RelativeAge::secondsUntilChange(t - 5 * 60 - 7, t), 53, 1e-6);
}

// --- Snippets tab -------------------------------------------------------------------------------

QStringList describeRows(const SnippetsTab& tab) {
    QStringList out;
    for (const auto& row : tab.rows())
        out << (row.header ? "[" + row.title + "]" : QString::fromStdString(*row.item.name));
    return out;
}

TEST_F(TabsTest, SnippetSectionsFollowThePinboardsOwnNames) {
    const auto home = store.folder("Home");
    const auto work = store.folder("Work");
    const auto clients = store.folder("Work/Clients");
    store.folder("Empty");
    store.createSnippet({"gamma", "g"});
    store.createSnippet({"beta", "b"});
    store.createSnippet({"Alpha", "a", ":a"});
    store.createSnippet({"in clients", "c", std::nullopt, clients.id});
    store.createSnippet({"in home", "h", std::nullopt, home.id});
    store.createSnippet({"in work", "w", std::nullopt, work.id});
    auto view = m.makeView(1);
    auto* tab = qobject_cast<SnippetsTab*>(view->tabContent());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(describeRows(*tab),
              (QStringList{"[Snippets]", "Alpha", "beta", "gamma", "[Work/Clients]", "in clients",
                           "[Home]", "in home", "[Work]", "in work"}));
    EXPECT_TRUE(tab->menuFor(0).empty());  // a header has no menu
    EXPECT_EQ(describe(tab->menuFor(1)), (QStringList{"Paste", "Edit…", "-", "Delete"}));
}

TEST_F(TabsTest, SnippetsEmptyStateAndOrphans) {
    store.folder("Work");
    auto view = m.makeView(1);
    auto* tab = qobject_cast<SnippetsTab*>(view->tabContent());
    EXPECT_TRUE(tab->showsEmptyState());
    EXPECT_EQ(tab->emptyState()->symbol(), "bookmark");
    EXPECT_EQ(tab->emptyState()->texts(),
              (QStringList{"Right-click a history item →\n“Save as Snippet…”",
                           "Placeholders: {date}, {clipboard}, {cursor}, {stowbox offset=1}, {x | "
                           "uppercase}"}));
    EXPECT_TRUE(tab->importButton()->isVisibleTo(tab));

    const auto gone = store.folder("Gone");
    store.createSnippet({"orphan", "o", std::nullopt, gone.id});
    store.deleteFolder(gone.id);
    // deleteFolder moves its clips up, so file the snippet under an id that names nothing.
    store.setFolder(store.fetchSnippets()[0].id, 999);
    m.watcher->reload("");
    EXPECT_FALSE(tab->showsEmptyState());
    EXPECT_TRUE(tab->rows().empty());
}

TEST_F(TabsTest, SnippetClickPastesAndDeleteKeepsTheSearch) {
    m.text("history words");
    store.createSnippet({"Sig", "Best regards"});
    auto view = m.makeView();
    view->historyTab()->searchField()->setText("history");
    view->setTab(1);
    auto* tab = qobject_cast<SnippetsTab*>(view->tabContent());
    tab->click(1);
    ASSERT_EQ(m.pasted.size(), 1u);
    EXPECT_EQ(m.pasted[0].name, "Sig");
    trigger(tab->menuFor(1), {"Edit…"});
    settle();
    ASSERT_TRUE(view->snippetDraft());
    view->sheetForm()->findChild<QPushButton*>("cancelButton")->click();
    settle();
    trigger(tab->menuFor(1), {"Delete"});
    settle();
    EXPECT_TRUE(store.fetchSnippets().empty());
    EXPECT_TRUE(tab->showsEmptyState());
    // The list always matches the search field.
    EXPECT_EQ(m.watcher->lastSearch(), "history");
}

TEST_F(TabsTest, ImportShowsItsCountEvenWhenTheTabIsGone) {
    const auto file = m.env.folder.path() / "one.json";
    std::ofstream(file) << R"([{"name":"Hi","text":"Hello there","keyword":":hi"}])";
    m.picker.answers.push_back(QString::fromStdString(file.string()));
    auto view = m.makeView(1);
    auto* tab = qobject_cast<SnippetsTab*>(view->tabContent());
    tab->importButton()->click();
    settle();
    EXPECT_EQ(m.hudLines(),
              std::vector<std::string>{"Imported 1 snippets [square.and.arrow.down]"});
    EXPECT_EQ(describeRows(*tab), (QStringList{"[Snippets]", "Hi"}));

    tab->importButton()->click();  // cancelled
    settle();
    EXPECT_EQ(m.hudLines().back(), "No snippets found [questionmark]");

    // The open panel closes the popover; the tab may be rebuilt before the answer arrives.
    int reloads = 0;
    SnippetsTab::importFinished(0, nullptr, [&] { ++reloads; });
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(m.hudLines().size(), 3u);
}

// --- Pinboards tab ------------------------------------------------------------------------------

QStringList describeTree(const PinboardsTab& tab) {
    QStringList out;
    for (const auto& row : tab.rows())
        out << QString(row.depth * 2, ' ') + QString::fromStdString(row.folder.name) +
                   (row.count ? QStringLiteral(" (%1)").arg(row.count) : QString());
    return out;
}

TEST_F(TabsTest, TreeFlattensInPreOrderWithIconsIndentsAndCounts) {
    store.folder("Work/Clients/Acme");
    store.folder("Work/Archive");
    const auto home = store.folder("Home");
    for (int i = 0; i < 3; ++i) store.setFolder(m.text("h" + std::to_string(i)), home.id);
    store.createSnippet({"s", "t", std::nullopt, store.folder("Work/Clients/Acme").id});
    auto view = m.makeView(2);
    auto* tab = qobject_cast<PinboardsTab*>(view->tabContent());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(describeTree(*tab),
              (QStringList{"Home (3)", "Work", "  Archive", "  Clients", "    Acme (1)"}));
    EXPECT_EQ(PinboardsTab::symbolFor(0), "folder.fill");
    EXPECT_EQ(PinboardsTab::symbolFor(1), "folder");
    EXPECT_EQ(tab->rows()[4].depth * PinboardsTab::kIndent, 32);
    // A pinboard whose parent is not live is not reached.
    core::ClipFolder a{1, "a", 2, "u1", std::nullopt}, b{2, "b", 1, "u2", std::nullopt};
    EXPECT_TRUE(PinboardsTab::flattened({a, b}).empty());
}

TEST_F(TabsTest, PinboardsEmptyStateAndNewPinboard) {
    auto view = m.makeView(2);
    auto* tab = qobject_cast<PinboardsTab*>(view->tabContent());
    EXPECT_TRUE(tab->showsEmptyState());
    EXPECT_EQ(tab->emptyState()->symbol(), "folder");
    EXPECT_EQ(tab->emptyState()->texts(),
              (QStringList{"No pinboards yet",
                           "File a clip via “Tags & Pinboard…” —\npaths like "
                           "Work/Clients create levels."}));
    tab->newPinboardButton()->click();
    settle();
    ASSERT_NE(view->sheetForm(), nullptr);
    EXPECT_EQ(view->sheetForm()->objectName(), "folderSheet");
}

TEST_F(TabsTest, ColoursInheritFromTheTopLevelAndDeleteKeepsTheClips) {
    store.folder("Work/Clients");
    store.folder("Work/Archive");
    const auto work = store.folder("Work");
    const auto clients = store.folder("Work/Clients");
    const int64_t clip = m.text("client mail");
    store.setFolder(clip, clients.id);
    auto view = m.makeView(2);
    auto* tab = qobject_cast<PinboardsTab*>(view->tabContent());
    const auto menu = tab->menuFor(0);  // Work
    EXPECT_EQ(describe(menu),
              (QStringList{"New Subfolder…", "Rename…", "Move…", "Color>", "  Automatic", "  -",
                           "  Orange", "  Red", "  Blue", "  Green", "  Purple", "  Pink", "  Teal",
                           "  Indigo", "-", "Delete"}));
    EXPECT_EQ(find(menu, {"Color", "Red"})->symbol, "circle.fill");
    trigger(menu, {"Color", "Red"});
    for (const auto& row : tab->rows())
        EXPECT_EQ(row.color, kit::Color(kit::ColorToken::Red)) << row.path;
    trigger(tab->menuFor(2), {"Color", "Teal"});  // Clients
    EXPECT_EQ(tab->rows()[2].color, kit::Color(kit::ColorToken::Teal));
    trigger(tab->menuFor(2), {"Color", "Automatic"});
    EXPECT_EQ(tab->rows()[2].color, kit::Color(kit::ColorToken::Red));
    EXPECT_TRUE(m.hudLines().empty());

    view->setTab(0);
    settle();
    view->historyTab()->searchField()->setText("client");
    view->setTab(2);
    settle();
    tab = qobject_cast<PinboardsTab*>(view->tabContent());
    trigger(tab->menuFor(0), {"Delete"});
    settle();
    EXPECT_EQ(describeTree(*tab), (QStringList{"Archive", "Clients (1)"}));
    EXPECT_EQ(m.hudLines(),
              std::vector<std::string>{"Pinboard deleted — clips kept [folder.badge.minus]"});
    EXPECT_EQ(m.watcher->lastSearch(), "client");
    (void)work;
}

}  // namespace
}  // namespace app::menubar
