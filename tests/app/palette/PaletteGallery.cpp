// The palette's gallery: every card layout in every card state, and the palette empty, full,
// with each overlay, with all three, with capture paused and on a narrow screen, in light and
// dark. PNGs under the gallery folder's "palette"; looked at, not compared by pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/palette/ClipCard.h"
#include "tests/app/palette/PaletteUiFixture.h"
#include "tests/support/QtEnvironment.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

QString galleryPath(const QString& file) {
    const QString dir = QStringLiteral(QUORVEL_GALLERY_DIR) + QStringLiteral("/palette");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + file;
}

QImage backdrop(QSize size, bool dark) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, dark ? QColor(30, 40, 70) : QColor(120, 170, 220));
    g.setColorAt(1, dark ? QColor(70, 40, 60) : QColor(230, 200, 140));
    p.fillRect(out.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, dark ? 30 : 70), 2));
    for (int x = -size.height(); x < size.width(); x += 18)
        p.drawLine(x, size.height(), x + size.height(), 0);
    return out;
}

struct PaletteGallery : app::testing::PaletteUi {
    std::string imageFile(const char* name, QSize size, QColor a, QColor b) {
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, size.width(), size.height());
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.fillRect(image.rect(), g);
        p.setPen(QPen(Qt::white, 6));
        p.drawEllipse(QRect(QPoint(0, 0), size).adjusted(40, 40, -40, -40));
        p.end();
        const std::string path = (env.folder.path() / name).string();
        image.save(QString::fromStdString(path));
        return path;
    }
    void forEachAppearance(const std::function<void(bool dark, const QString& suffix)>& draw) {
        for (bool dark : {false, true}) {
            settings.setAppearanceMode(dark ? "dark" : "light");
            kit::applyAppearance(dark ? kit::Appearance::Dark : kit::Appearance::Light);
            draw(dark, dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        }
        settings.setAppearanceMode("system");
        kit::applyAppearance(kit::Appearance::System);
    }
    void savePalette(bool dark, const QString& name) {
        spin();
        env.scheduler.runPending();
        if (controller.view()) controller.view()->strip()->decodePendingImages();
        spin();
        const QImage shot = controller.panel()->grab().toImage();
        QImage out = backdrop(shot.size() + QSize(48, 48), dark);
        QPainter p(&out);
        p.drawImage(24, 24, shot);
        p.end();
        ASSERT_TRUE(out.save(galleryPath(name)));
    }
    void fill() {
        const std::string photo =
            imageFile("photo.png", {1200, 800}, QColor(40, 90, 160), QColor(240, 140, 60));
        env.add("", core::ClipKind::image, std::string("Screenshot"), photo);
        env.add("#3a7bd5");
        env.add("https://www.example.org/articles/quorvel-clipboard?ref=palette");
        env.add((env.folder.path() / "report.pdf").string() + "\n" +
                    (env.folder.path() / "notes.txt").string(),
                core::ClipKind::file);
        env.add("Протокол встречи: обсудить бюджет на следующий квартал и сроки релиза.");
        env.add("東京の会議は午後三時に始まります。資料を忘れずに。");
        const int64_t tagged = env.add(
            "A long text that runs on and on past the seven lines the card allows, so that the "
            "ellipsis at its end shows how the layout cuts it off: lorem ipsum dolor sit amet, "
            "consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
            "magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco.",
            core::ClipKind::text, std::string("Editor"));
        env.store.setTags(tagged, {"work", "drafts", "later"});
        env.store.setPinned(tagged, true);
        env.add("git commit -m \"palette\"", core::ClipKind::text, std::string("Terminal"));
        for (int i = 0; i < 8; ++i) env.add("Clip number " + std::to_string(i + 1));
    }
};

TEST_F(PaletteGallery, Cards) {
    const std::string photo =
        imageFile("card.png", {1024, 640}, QColor(30, 140, 90), QColor(250, 210, 80));
    std::vector<core::ClipItem> items;
    auto add = [&](const std::string& text, core::ClipKind kind = core::ClipKind::text) {
        core::ClipItem item;
        item.id = static_cast<int64_t>(items.size()) + 1;
        item.text = text;
        item.kind = kind;
        item.createdAt = env.clock.now() - 90.0 * static_cast<double>(items.size() + 1);
        item.sourceApp = "Editor";
        items.push_back(item);
    };
    add("Meeting notes: bring the budget sheet, ask about the release date.");
    add("https://www.example.org/articles/a-very-long-path-name-that-wraps?query=1");
    add("#a1b2c3 ");
    add("/home/user/Documents/report.pdf\n/home/user/Documents/notes.txt\n/tmp/a\n/tmp/b\n/tmp/"
        "c\n/tmp/d\n/tmp/e",
        core::ClipKind::file);
    add("", core::ClipKind::image);
    items.back().imagePath = photo;
    add("東京の会議は午後三時に始まります。Протокол встречи.");
    items.back().tags = {"travel", "japan", "extra"};
    items.back().pinned = true;
    items.back().expiresAt = env.clock.now() + 60;
    add("😀");
    items.back().id = -1;
    items.back().name = "grinning face";

    app::ClipCard::Image thumbnail;
    thumbnail.status = app::ClipCard::Image::Status::ready;
    thumbnail.scaled = QImage(QString::fromStdString(photo)).scaled(280, 175);
    thumbnail.pixelSize = QSize(1024, 640);

    struct Named {
        const char* name;
        app::ClipCard::State state;
    };
    const std::vector<Named> states = {
        {"plain", {}},
        {"focused", {true, false, 0, 0, 1}},
        {"multi", {false, true, 0, 0, 0}},
        {"both", {true, true, 0, 0, 1}},
        {"arrived", {false, false, 0, 1, 0}},
        {"copied", {true, false, 1, 0, 1}},
    };
    for (bool dark : {false, true}) {
        const kit::Theme theme(dark, QColor(0, 122, 255));
        const double cell = 178 + 30;
        QImage out = backdrop(QSize(static_cast<int>(cell * states.size() + 30),
                                    static_cast<int>((186 + 30) * items.size() + 30)),
                              dark);
        QPainter p(&out);
        for (std::size_t row = 0; row < items.size(); ++row) {
            for (std::size_t col = 0; col < states.size(); ++col) {
                const bool image = items[row].kind == core::ClipKind::image;
                app::ClipCard::paint(p, QPointF(30 + cell * col, 30 + (186 + 30) * row), items[row],
                                     static_cast<int>(row * 3 + col), states[col].state, theme,
                                     image ? thumbnail : app::ClipCard::Image{}, env.clock.now());
            }
        }
        p.end();
        ASSERT_TRUE(out.save(galleryPath(dark ? "cards-dark.png" : "cards-light.png")));
    }
}

TEST_F(PaletteGallery, PaletteStates) {
    forEachAppearance([&](bool dark, const QString& suffix) {
        show();
        savePalette(dark, "palette-empty" + suffix);
        controller.close();
    });
    fill();
    forEachAppearance([&](bool dark, const QString& suffix) {
        show();
        model().setSelection({2, 3});
        model().moveSelection(1, false);
        savePalette(dark, "palette-full" + suffix);
        model().setExplorerOpen(true);
        savePalette(dark, "palette-explorer" + suffix);
        model().setExplorerOpen(false);
        model().setPreviewOpen(true);
        savePalette(dark, "palette-preview" + suffix);
        model().setPreviewOpen(false);
        model().setCheatSheetOpen(true);
        savePalette(dark, "palette-cheatsheet" + suffix);
        model().setExplorerOpen(true);
        model().setPreviewOpen(true);
        savePalette(dark, "palette-all-overlays" + suffix);
        model().setExplorerOpen(false);
        model().setPreviewOpen(false);
        model().setCheatSheetOpen(false);
        settings.setCapturePaused(true);
        model().setSearchText("zzz");
        savePalette(dark, "palette-paused-no-match" + suffix);
        settings.setCapturePaused(false);
        controller.close();
        controller.screenFrame = [] { return QRect(0, 0, 640, 800); };
        show();
        model().setFilter(app::PickerFilter::emoji());
        model().refresh();
        savePalette(dark, "palette-narrow-emoji" + suffix);
        controller.close();
        controller.screenFrame = [] { return QRect(0, 0, 1200, 800); };
    });
}

}  // namespace
