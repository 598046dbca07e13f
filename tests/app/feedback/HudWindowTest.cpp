// The HUD's window on an offscreen screen: placement, click-through, replacement and fade; and
// gallery pictures of the line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>

#include <functional>

#include "app/feedback/HUD.h"
#include "app/feedback/HudWindow.h"
#include "app/kit/FloatingPanel.h"
#include "app/kit/Theme.h"
#include "platform/fake/FakeScheduler.h"
#include "tests/support/Gallery.h"
#include "tests/support/Wait.h"

namespace {

TEST(HudWindow, SitsCentredNearTheBottomAndLetsClicksThrough) {
    app::HudWindowPresenter presenter;
    presenter.present("Added to stack (3)", "square.stack.3d.up");
    kit::FloatingPanel* panel = presenter.window();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->kind(), kit::PanelKind::StatusPassive);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TransparentForMouseEvents));

    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect content = panel->contentGeometry();
    EXPECT_NEAR(content.center().x(), visible.center().x(), 1);
    EXPECT_NEAR(content.bottom(), visible.bottom() - visible.height() * 0.12, 1);
    EXPECT_GT(content.width(), 100);
}

TEST(HudWindow, ANewLineReplacesTheShownOneAtOnceAndTheFadeEnds) {
    app::HudWindowPresenter presenter;
    presenter.present("First", "checkmark");
    QPointer<kit::FloatingPanel> first = presenter.window();
    presenter.present("Second", "hand.raised");
    EXPECT_TRUE(!first || first->isDismissed());
    ASSERT_NE(presenter.window(), nullptr);
    EXPECT_NE(presenter.window(), first.data());

    bool done = false;
    presenter.fadeOut(0.05, [&] { done = true; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, "done"));
    EXPECT_LT(presenter.window()->windowOpacity(), 0.05);
}

TEST(HudWindow, TheStaticLineGoesThroughTheSchedulerToTheWindow) {
    platform::fake::FakeScheduler scheduler;
    app::HudWindowPresenter presenter;
    app::HUD::install(&scheduler, &presenter);
    app::HUD::show("Stack finished", "square.stack.3d.up");
    EXPECT_EQ(presenter.window(), nullptr);
    scheduler.runPending();
    ASSERT_NE(presenter.window(), nullptr);
    QPointer<kit::FloatingPanel> shown = presenter.window();
    scheduler.advance(1.4);
    EXPECT_TRUE(testsupport::waitUntil([] { return !app::HUD::isShowing(); },
                                       "!app::HUD::isShowing()"));  // the real 0.3 s fade
    EXPECT_TRUE(!shown || shown->isDismissed());
    app::HUD::install(nullptr, nullptr);
}

TEST(HudWindowGallery, RendersTheLineInBothAppearances) {
    for (bool dark : {false, true}) {
        kit::applyAppearance(dark ? kit::Appearance::Dark : kit::Appearance::Light);
        const QColor backdrop = kit::Theme::current().color(kit::ColorToken::WindowBackground);
        QImage image(520, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(backdrop);
        QPainter painter(&image);
        int y = 20;
        for (auto [text, symbol] :
             {std::pair{"Copied \u2014 press Ctrl+V (grant Accessibility to auto-paste)",
                        "hand.raised"},
              std::pair{"Pasted \u2014 2 left in stack", "square.stack.3d.up"},
              std::pair{"Original file no longer exists", "questionmark.folder"}}) {
            app::HudLine line(QString::fromUtf8(text), symbol);
            line.resize(line.sizeHint());
            const QPixmap grabbed = line.grab();
            painter.drawPixmap(QPointF((image.width() - grabbed.width()) / 2.0, y), grabbed);
            y += grabbed.height() + 14;
        }
        painter.end();
        EXPECT_TRUE(
            testsupport::saveToGallery(image, dark ? "feedback/hud-dark" : "feedback/hud-light"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
