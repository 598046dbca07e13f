// Card titles and colours over a real store, the pinboard colour rules, and the caches.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <sqlite3.h>

#include <fstream>

#include "app/cards/CardStyle.h"
#include "base/Clock.h"
#include "base/Executor.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/support/TempFolder.h"

namespace {

using kit::Color;
using kit::ColorToken;

struct CardStyleFixture : ::testing::Test {
    app::testing::TempFolder folder;
    base::FakeClock clock;
    core::ClipStore store{folder.path() / "data", clock};
    platform::fake::FakeWorkspace workspace;

    CardStyleFixture() {
        app::CardStyle::install(&store, &workspace, &base::Executor::inlineExecutor());
    }
    ~CardStyleFixture() override { app::CardStyle::install(nullptr, nullptr, nullptr); }

    static core::ClipItem item(core::ClipKind kind, std::string text) {
        core::ClipItem clip;
        clip.id = 1;
        clip.kind = kind;
        clip.text = std::move(text);
        return clip;
    }
};

TEST_F(CardStyleFixture, StringColoursAreStableSums) {
    struct Case {
        const char* text;
        ColorToken color;
    };
    const Case cases[] = {
        {"", ColorToken::Orange},           {"a", ColorToken::Red},  // 97 % 8 = 1
        {"h", ColorToken::Orange},                                   // 104 % 8 = 0
        {"\u00e9", ColorToken::Red},         // U+00E9 = 233, one scalar, not two bytes
        {"\u65e5", ColorToken::Pink},        // 26085 % 8 = 5
        {"\U0001F308", ColorToken::Orange},  // 127752 % 8 = 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::CardStyle::palette(c.text), Color(c.color)) << c.text;
}

TEST_F(CardStyleFixture, HeadersByKind) {
    core::ClipItem snippet = item(core::ClipKind::text, "Regards");
    snippet.name = "sig";
    core::ClipItem emoji = item(core::ClipKind::text, "x");
    emoji.id = -5;
    struct Case {
        core::ClipItem clip;
        const char* title;
        ColorToken color;
    };
    const Case cases[] = {
        {emoji, "Emoji", ColorToken::Pink},
        {snippet, "sig", ColorToken::Yellow},
        {item(core::ClipKind::file, "/a\n/b\n\n/c\n"), "3 Files", ColorToken::Teal},
        {item(core::ClipKind::file, "/a\n"), "File", ColorToken::Teal},
        {item(core::ClipKind::file, ""), "File", ColorToken::Teal},
        {item(core::ClipKind::ocr, "words"), "Screen OCR", ColorToken::Purple},
        {item(core::ClipKind::image, ""), "Image", ColorToken::Pink},
        {item(core::ClipKind::text, " #a1b2c3 "), "Color", ColorToken::Indigo},
        {item(core::ClipKind::text, "https://example.org"), "Link", ColorToken::Blue},
        {item(core::ClipKind::text, "HTTPS://example.org"), "Text", ColorToken::Orange},
        {item(core::ClipKind::text, " http://example.org"), "Text", ColorToken::Orange},
        {item(core::ClipKind::text, "plain"), "Text", ColorToken::Orange},
    };
    for (const auto& c : cases) {
        auto header = app::CardStyle::header(c.clip);
        EXPECT_EQ(header.title.toStdString(), c.title) << c.clip.text;
        EXPECT_EQ(header.color, Color(c.color)) << c.clip.text;
    }
}

TEST_F(CardStyleFixture, PinboardColoursComeFromOwnOrTopLevelNamedColour) {
    core::ClipFolder work = store.folder("Work");
    core::ClipFolder child = store.folder("Work/Reports/Q1");
    core::ClipFolder middle = store.folder("Work/Reports");
    core::ClipFolder odd = store.folder("Odd/Leaf");
    store.setFolderColor(work.id, "teal");
    store.setFolderColor(middle.id, "red");  // a middle colour does not pass down
    store.setFolderColor(odd.id, "Teal");    // wrong letter case: no colour
    const auto folders = store.folders();
    auto byId = [&](int64_t id) {
        for (const auto& f : folders)
            if (f.id == id) return f;
        return core::ClipFolder{};
    };

    EXPECT_EQ(app::CardStyle::path(byId(child.id)), "Work/Reports/Q1");
    EXPECT_EQ(app::CardStyle::folderColor(byId(child.id), "Work/Reports/Q1"),
              Color(ColorToken::Teal));
    EXPECT_EQ(app::CardStyle::folderColor(byId(middle.id), "Work/Reports"), Color(ColorToken::Red));
    EXPECT_EQ(app::CardStyle::folderColor(byId(odd.id), "Odd/Leaf"),
              app::CardStyle::palette("Odd"));

    core::ClipItem snippet = item(core::ClipKind::text, "t");
    snippet.name = "in work";
    snippet.folderId = child.id;
    EXPECT_EQ(app::CardStyle::header(snippet).color, Color(ColorToken::Teal));
    snippet.folderId = 999'999;  // missing pinboard: the kind's colour
    EXPECT_EQ(app::CardStyle::header(snippet).color, Color(ColorToken::Yellow));

    // A store change (recolouring) shows at the next card; the list is read once per change.
    const int loads = app::CardStyle::folderLoads();
    snippet.folderId = child.id;
    app::CardStyle::header(snippet);
    EXPECT_EQ(app::CardStyle::folderLoads(), loads);
    store.setFolderColor(work.id, "indigo");
    EXPECT_EQ(app::CardStyle::header(snippet).color, Color(ColorToken::Indigo));
    EXPECT_EQ(app::CardStyle::folderLoads(), loads + 1);
}

TEST_F(CardStyleFixture, PathEndsOnADamagedParentChain) {
    core::ClipFolder a = store.folder("A");
    core::ClipFolder b = store.folder("B");
    // Damage the file behind the store's back: A and B become each other's parents.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.databaseURL().c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE folders SET parent_id = " + std::to_string(b.id) +
                            " WHERE id = " + std::to_string(a.id) +
                            "; UPDATE folders SET parent_id = " + std::to_string(a.id) +
                            " WHERE id = " + std::to_string(b.id) + ";";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    a.parentId = b.id;
    EXPECT_EQ(app::CardStyle::path(a), "B/A");
    core::ClipItem clip = item(core::ClipKind::text, "t");
    clip.folderId = a.id;
    EXPECT_EQ(app::CardStyle::header(clip).title, "Text");  // and the header does not hang
}

TEST_F(CardStyleFixture, IconsAreLookedUpOncePerAppIncludingMisses) {
    core::ClipItem clip = item(core::ClipKind::text, "x");
    clip.sourceBundleId = "org.example.Missing";
    EXPECT_FALSE(app::CardStyle::sourceIcon(clip));
    EXPECT_FALSE(app::CardStyle::sourceIcon(clip));
    EXPECT_EQ(app::CardStyle::iconLookups(), 1);

    QImage png(16, 16, QImage::Format_ARGB32);
    png.fill(Qt::red);
    const std::string iconPath = (folder.path() / "icon.png").string();
    ASSERT_TRUE(png.save(QString::fromStdString(iconPath)));
    workspace.setIcon("org.example.Editor", iconPath);
    clip.sourceBundleId = "org.example.Editor";
    auto icon = app::CardStyle::sourceIcon(clip);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(16, 16));
    clip.sourceBundleId.reset();
    EXPECT_FALSE(app::CardStyle::sourceIcon(clip));
}

TEST_F(CardStyleFixture, ThumbnailsAreScaledAndKeepTheFilePixelSize) {
    QImage big(3000, 1500, QImage::Format_RGB32);
    big.fill(Qt::blue);
    const std::string bigPath = (folder.path() / "big.png").string();
    ASSERT_TRUE(big.save(QString::fromStdString(bigPath)));
    auto thumb = app::CardStyle::thumbnail(bigPath);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->pixelSize, QSize(3000, 1500));
    EXPECT_EQ(thumb->image.size(), QSize(1024, 512));

    const std::string broken = (folder.path() / "broken.png").string();
    std::ofstream(broken) << "not an image";
    EXPECT_FALSE(app::CardStyle::thumbnail(broken));
    EXPECT_EQ(app::CardStyle::cachedImages(), 1u);  // failures are not cached

    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::green);
    for (int i = 0; i < 201; ++i) {
        const std::string p = (folder.path() / ("s" + std::to_string(i) + ".png")).string();
        small.save(QString::fromStdString(p));
        ASSERT_TRUE(app::CardStyle::thumbnail(p));
    }
    // 1 + 200 = 201 kept, then the next one starts the cache again from empty.
    EXPECT_EQ(app::CardStyle::cachedImages(), 1u);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
