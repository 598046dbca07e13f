// The quick panels' gallery: each panel and state rendered offscreen, light and dark, over a
// busy backdrop, into gallery/panels/ for a person to look at. Each test only checks that its
// pictures were written.
#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include "app/kit/FloatingPanel.h"
#include "app/panels/CaretPicker.h"
#include "app/panels/CaretPickerView.h"
#include "app/panels/EditPanel.h"
#include "app/panels/FloatingPill.h"
#include "app/panels/OrganizeView.h"
#include "app/panels/TagPanel.h"
#include "app/paste/PasteService.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/panels/PanelsFixture.h"
#include "tests/support/Gallery.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

QString galleryPath(const QString& file) {
    return testsupport::galleryFile(QStringLiteral("panels/") + file);
}

// The panel as it would sit over a desktop: a gradient with stripes behind it.
QImage onBackdrop(QWidget* panel, bool dark) {
    const QImage shot = panel->grab().toImage();
    const int pad = 24;
    QImage out(shot.width() + 2 * pad, shot.height() + 2 * pad,
               QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    QLinearGradient g(0, 0, out.width(), out.height());
    g.setColorAt(0, dark ? QColor(30, 40, 70) : QColor(120, 170, 220));
    g.setColorAt(1, dark ? QColor(70, 40, 60) : QColor(230, 200, 140));
    p.fillRect(out.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, dark ? 30 : 70), 2));
    for (int x = -out.height(); x < out.width(); x += 18)
        p.drawLine(x, out.height(), x + out.height(), 0);
    p.drawImage(pad, pad, shot);
    return out;
}

struct GalleryTest : panelstest::PanelsFixture {
    platform::fake::FakePasteboard pasteboard{100};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    platform::fake::FakeFocusTracker focus;
    app::PasteService paste{pasteboard, keys, workspace, scheduler};

    void forEachAppearance(const std::function<void(bool dark, const QString& suffix)>& draw) {
        for (bool dark : {false, true}) {
            settings.setAppearanceMode(dark ? "dark" : "light");
            draw(dark, dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        }
        settings.setAppearanceMode("system");
    }
    void save(QWidget* panel, bool dark, const QString& name) {
        spin();
        const QString path = galleryPath(name);
        ASSERT_TRUE(onBackdrop(panel, dark).save(path)) << path.toStdString();
    }
    std::string imageFile(const char* name, QColor a, QColor b) {
        QImage image(160, 100, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 160, 100);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.fillRect(image.rect(), g);
        p.end();
        const std::string path = (folder.path() / name).string();
        image.save(QString::fromStdString(path));
        return path;
    }
};

TEST_F(GalleryTest, CaretPicker) {
    app::CaretPickerController picker(store, paste, focus, workspace, settings);
    picker.pointerLocation = [] { return QPoint(200, 200); };
    forEachAppearance([&](bool dark, const QString& suffix) {
        picker.show();
        save(picker.panel(), dark, "caret-picker-empty" + suffix);
        picker.close();
    });

    addText("https://example.org/a/very/long/address/that/goes/on/and/on/well/past/the/row");
    addText(
        "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440 \u2014 "
        "\u3053\u3093\u306b\u3061\u306f\u4e16\u754c \u2014 \u0645\u0631\u062d\u0628\u0627");
    addText("Line one\nline two of a note");
    store.createSnippet({.name = "sig", .text = "Best regards,\nAlex"});
    addText("#ff8800");
    addText("Meeting at 10:30 in room 4");
    store.insert("Screenshot of the quarterly chart", core::ClipKind::ocr,
                 {.sourceApp = std::string("Screenshot"),
                  .imagePath = imageFile("chart.png", QColor(40, 120, 200), QColor(240, 150, 60))});
    forEachAppearance([&](bool dark, const QString& suffix) {
        picker.show();
        picker.model().move(1);
        save(picker.panel(), dark, "caret-picker-rows" + suffix);
        QTest::keyClicks(picker.view()->searchField(), "no such thing");
        save(picker.panel(), dark, "caret-picker-no-matches" + suffix);
        picker.close();
    });
}

TEST_F(GalleryTest, Pill) {
    app::FloatingPillController pill(store, paste, settings, scheduler.executor());
    forEachAppearance([&](bool dark, const QString& suffix) {
        pill.show();
        save(pill.panel(), dark, "pill-empty" + suffix);
        pill.hide();
    });
    addText("An old clip");
    addText("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3068 English mixed");
    addText("A long clip that runs well past the forty characters the pill shows");
    addText("Second\nline joined");
    addText("Meeting notes for Tuesday");
    scheduler.runPending();
    forEachAppearance([&](bool dark, const QString& suffix) {
        pill.show();
        save(pill.panel(), dark, "pill-idle" + suffix);
        pill.setHovered(true);
        save(pill.panel(), dark, "pill-hovered" + suffix);
        pill.hide();
    });
}

TEST_F(GalleryTest, EditAndOrganize) {
    app::EditPanelController edit(store, settings);
    app::TagPanelController organize(store, scheduler, settings);
    core::ClipItem item = addText(
        "Dear team,\nthe release is on Friday. Please check the notes at "
        "https://example.org/release-notes and tell me about anything missing.\n\u2014 Alex "
        "\U0001F44D\U0001F3FD");
    store.setTags(item.id, {"work", "release"});
    store.setFolder(item.id, store.folder("Work/Clients/\u00c9cole").id);
    item = *store.clip(item.id);
    forEachAppearance([&](bool dark, const QString& suffix) {
        edit.show(item, [] {});
        save(edit.panel(), dark, "edit" + suffix);
        edit.view()->cancel();
        organize.show(item, app::OrganizeView::Field::tags, [] {});
        scheduler.advance(0.1);
        save(organize.panel(), dark, "organize" + suffix);
        organize.view()->dismiss();
    });
    const core::ClipItem empty =
        addText("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
    forEachAppearance([&](bool dark, const QString& suffix) {
        organize.show(empty, app::OrganizeView::Field::pinboard, [] {});
        scheduler.advance(0.1);
        save(organize.panel(), dark, "organize-empty" + suffix);
        organize.view()->dismiss();
    });
}

}  // namespace
