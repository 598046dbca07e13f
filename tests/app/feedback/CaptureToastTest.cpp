// The capture toast: placement, timing, merging with the badge, symbols, clicks, Reduce Motion;
// and gallery pictures of its states.
#include <gtest/gtest.h>
#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>

#include "app/feedback/CaptureToast.h"
#include "app/feedback/ToastView.h"
#include "app/kit/FloatingPanel.h"
#include "app/kit/Theme.h"
#include "platform/fake/FakeScheduler.h"
#include "tests/app/support/TempFolder.h"
#include "tests/support/Gallery.h"
#include "tests/support/Wait.h"

namespace {

struct ToastFixture : ::testing::Test {
    platform::fake::FakeScheduler scheduler;
    app::CaptureToast toast{scheduler};
    bool paletteVisible = false;
    int paletteOpens = 0;

    ToastFixture() {
        qputenv("QUORVEL_REDUCE_MOTION", "1");
        app::CaptureToast::install(&toast);
        toast.isPaletteVisible = [this] { return paletteVisible; };
        toast.openPalette = [this] { ++paletteOpens; };
    }
    ~ToastFixture() override {
        scheduler.advance(10);  // let any card leave
        testsupport::settle(std::chrono::milliseconds(50));
        app::CaptureToast::install(nullptr);
        qunsetenv("QUORVEL_REDUCE_MOTION");
    }
    QRect expectedFrame(int bottomOffset) const {
        const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(visible.x() + visible.width() - 340 - 24,
                     visible.y() + visible.height() - bottomOffset - 74, 340, 74);
    }
};

TEST_F(ToastFixture, OneCaptureShowsAtTheBottomRightAndLeavesAfterTwoSeconds) {
    toast.show(std::nullopt, "Copied text", std::string("from Editor"));
    EXPECT_EQ(toast.panel(), nullptr);  // queued onto the main thread
    scheduler.runPending();
    ASSERT_NE(toast.panel(), nullptr);
    EXPECT_EQ(toast.panel()->kind(), kit::PanelKind::StatusClickable);
    EXPECT_EQ(toast.panel()->contentGeometry(), expectedFrame(84));
    EXPECT_EQ(toast.panel()->windowOpacity(), 1.0);
    EXPECT_EQ(toast.count(), 1);
    EXPECT_EQ(toast.content().symbol, "doc.on.clipboard.fill");
    scheduler.advance(1.9);
    EXPECT_NE(toast.panel(), nullptr);
    scheduler.advance(0.2);
    EXPECT_EQ(toast.panel(), nullptr);
    EXPECT_EQ(toast.count(), 0);
}

TEST_F(ToastFixture, ABurstMergesIntoOneCardWithACount) {
    QPointer<kit::FloatingPanel> first;
    for (int i = 0; i < 3; ++i) {
        toast.show(std::nullopt, "Copied " + std::to_string(i));
        scheduler.runPending();
        if (i == 0) first = toast.panel();
        EXPECT_EQ(toast.panel(), first.data());
        EXPECT_EQ(toast.count(), i + 1);
        scheduler.advance(0.5);
    }
    EXPECT_EQ(toast.content().title, "Copied 2");
    scheduler.advance(1.4);  // 1.9 s after the third
    EXPECT_NE(toast.panel(), nullptr);
    scheduler.advance(0.2);
    EXPECT_EQ(toast.panel(), nullptr);
    // The next toast builds a new card with count 1.
    toast.show(std::nullopt, "Again");
    scheduler.runPending();
    EXPECT_EQ(toast.count(), 1);
}

TEST_F(ToastFixture, SymbolsTimingsAndPlacementAboveThePalette) {
    app::testing::TempFolder folder;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const std::string png = (folder.path() / "shot.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    const std::string broken = (folder.path() / "broken.png").string();

    struct Case {
        std::optional<std::string> image;
        const char* title;
        const char* symbol;
        double staysFor;
    };
    const Case cases[] = {
        {png, "Captured screenshot", "photo.fill", 3.2},
        {broken, "Captured screenshot", "doc.on.clipboard.fill", 2.0},
        {std::nullopt, "Secret copied (expires in 60 s)", "lock.fill", 2.0},
        {std::nullopt, "SECRET", "lock.fill", 2.0},
    };
    for (const auto& c : cases) {
        toast.show(c.image, c.title);
        scheduler.runPending();
        ASSERT_NE(toast.panel(), nullptr) << c.title;
        EXPECT_EQ(toast.content().symbol, c.symbol) << c.title;
        scheduler.advance(c.staysFor - 0.1);
        EXPECT_NE(toast.panel(), nullptr) << c.title;
        scheduler.advance(0.2);
        EXPECT_EQ(toast.panel(), nullptr) << c.title;
    }

    paletteVisible = true;
    toast.show(std::nullopt, "Copied");
    scheduler.runPending();
    EXPECT_EQ(toast.panel()->contentGeometry(), expectedFrame(300));
}

// The card keeps the image at its icon's size: a screenshot held whole would stay in memory
// (8 MB for 1920 x 1080) until the next toast.
TEST_F(ToastFixture, KeepsOnlyTheIconSizedImage) {
    app::testing::TempFolder folder;
    struct Case {
        QSize picture;
        const char* file;
        QSize kept;
    };
    const int side = app::CaptureToast::kImageSide;
    const Case cases[] = {
        {{1920, 1080}, "wide.png", {side * 1920 / 1080, side}},
        {{600, 2400}, "tall.jpg", {side, side * 4}},
        {{40, 30}, "small.png", {40, 30}},
    };
    for (const Case& c : cases) {
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        const QString path = QString::fromStdString((folder.path() / c.file).string());
        ASSERT_TRUE(picture.save(path)) << c.file;
        toast.show(path.toStdString(), "Image captured");
        scheduler.runPending();
        ASSERT_TRUE(toast.content().image.has_value()) << c.file;
        EXPECT_EQ(toast.content().image->size(), c.kept) << c.file;
        // JPEG is lossy: near the colour, not equal.
        const QColor seen = toast.content().image->pixelColor(0, 0);
        const QColor want(Qt::darkMagenta);
        EXPECT_LE(std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green()) +
                      std::abs(seen.blue() - want.blue()),
                  12)
            << c.file;
    }
}

TEST_F(ToastFixture, AClickClosesTheCardAndOpensThePaletteUnlessItShows) {
    toast.show(std::nullopt, "Copied");
    scheduler.runPending();
    toast.open();
    EXPECT_EQ(toast.panel(), nullptr);
    EXPECT_EQ(paletteOpens, 1);

    paletteVisible = true;
    toast.show(std::nullopt, "Copied");
    scheduler.runPending();
    toast.open();
    EXPECT_EQ(toast.panel(), nullptr);
    EXPECT_EQ(paletteOpens, 1);
}

TEST_F(ToastFixture, WithMotionTheCardSlidesInAndFadesOut) {
    qputenv("QUORVEL_REDUCE_MOTION", "0");
    toast.show(std::nullopt, "Copied");
    scheduler.runPending();
    ASSERT_NE(toast.panel(), nullptr);
    EXPECT_LT(toast.panel()->windowOpacity(), 0.5);  // starts transparent, 12 pt lower
    EXPECT_GT(toast.panel()->contentGeometry().y(), expectedFrame(84).y());
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            return toast.panel()->windowOpacity() > 0.99 &&
                   toast.panel()->contentGeometry() == expectedFrame(84);
        },
        "the card in its place, opaque"));
    QPointer<kit::FloatingPanel> card = toast.panel();
    scheduler.advance(2.1);
    EXPECT_EQ(toast.panel(), nullptr);
    ASSERT_TRUE(card);  // still fading
    EXPECT_TRUE(testsupport::waitUntil([&] { return !card || card->isDismissed(); },
                                       "!card || card->isDismissed()"));
}

// The shortcut chip used to squeeze the title: "Secret copied — expires in 60s" showed as
// "Secret copied —…". A title that fits beside the chip keeps it; a longer one shows whole, alone.
TEST(ToastLayout, TheTitleShowsWholeAndTheChipOnlyWhenThereIsRoom) {
    const QFontMetricsF metrics(app::ToastView::titleFont());
    struct Case {
        QString title;
        bool chip;
    };
    for (const Case& c : {Case{"Copied text", true}, Case{"Captured image", true},
                          Case{"Secret copied \u2014 expires in 60s", false}}) {
        const auto layout = app::ToastView::titleLayout(c.title, app::CaptureToast::kWidth, 74);
        EXPECT_EQ(layout.showChip, c.chip) << c.title.toStdString();
        EXPECT_EQ(metrics.elidedText(c.title, Qt::ElideRight, layout.titleWidth), c.title)
            << c.title.toStdString();
        if (layout.showChip) {
            EXPECT_LE(layout.titleX + layout.titleWidth, layout.chip.left());
        }
    }
}

TEST(CaptureToastGallery, RendersItsStates) {
    qputenv("QUORVEL_REDUCE_MOTION", "1");
    QImage thumb(200, 120, QImage::Format_RGB32);
    {
        QPainter p(&thumb);
        QLinearGradient g(0, 0, 200, 120);
        g.setColorAt(0, QColor(40, 120, 200));
        g.setColorAt(1, QColor(240, 160, 60));
        p.fillRect(thumb.rect(), g);
    }
    struct State {
        app::CaptureToast::Content content;
        int count;
    };
    std::vector<State> states = {
        {{std::nullopt, "Copied text", QString("from Text Editor"), "doc.on.clipboard.fill"}, 1},
        {{std::nullopt, "Copied text", QString("from Firefox"), "doc.on.clipboard.fill"}, 3},
        {{thumb, "Captured image", QString("1920 \u00d7 1080"), "photo.fill"}, 1},
        {{std::nullopt, "Secret copied", QString("It expires in 60 seconds"), "lock.fill"}, 1},
        {{std::nullopt, "Secret copied \u2014 expires in 60s", QString("from KeePassXC"),
          "lock.fill"},
         1},
        {{std::nullopt,
          "\u0421\u043a\u043e\u043f\u0438\u0440\u043e\u0432\u0430\u043d "
          "\u0442\u0435\u043a\u0441\u0442 \u65e5\u672c\u8a9e",
          QString("\u0645\u0646 \u0627\u0644\u0645\u062d\u0631\u0631"), "doc.on.clipboard.fill"},
         1},
    };
    for (bool dark : {false, true}) {
        kit::applyAppearance(dark ? kit::Appearance::Dark : kit::Appearance::Light);
        QImage image(380, 24 + static_cast<int>(states.size()) * 90,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(kit::Theme::current().color(kit::ColorToken::WindowBackground));
        QPainter painter(&image);
        int y = 12;
        for (const auto& state : states) {
            app::ToastView view(&state.content, &state.count);
            painter.drawPixmap(20, y, view.grab());
            y += 90;
        }
        painter.end();
        EXPECT_TRUE(testsupport::saveToGallery(
            image, dark ? "feedback/toast-dark" : "feedback/toast-light"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
