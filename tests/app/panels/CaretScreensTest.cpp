// The caret picker on two screens (offscreen with a configuration of two): it opens on the
// screen that holds its anchor, inside that screen's visible area, and on the primary screen
// when no screen holds it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "app/kit/FloatingPanel.h"
#include "app/panels/CaretPicker.h"
#include "app/paste/PasteService.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/panels/PanelsFixture.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment({.reduceMotion = true});

struct CaretScreensTest : panelstest::PanelsFixture {
    platform::fake::FakePasteboard pasteboard{100};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    platform::fake::FakeFocusTracker focus;
    app::PasteService paste{pasteboard, keys, workspace, scheduler};
};

TEST_F(CaretScreensTest, OpensOnTheAnchorsScreen) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the two-screen configuration was not read";
    const QRect left = QGuiApplication::screens()[0]->availableGeometry();
    const QRect right = QGuiApplication::screens()[1]->availableGeometry();
    ASSERT_EQ(right.x(), 1280);
    for (int i = 0; i < 3; ++i) addText("clip " + std::to_string(i));

    struct Case {
        const char* name;
        QPoint pointer;
        QRect within;
    };
    const Case cases[] = {
        {"pointer on the right screen near its bottom", QPoint(3000, 1070), right},
        {"pointer on the left screen's right edge", QPoint(1275, 400), left},
        {"pointer on no screen: the primary", QPoint(-900, -900), left},
    };
    focus.start();
    for (const auto& c : cases) {
        app::CaretPickerController picker(store, paste, focus, workspace, settings);
        picker.pointerLocation = [&] { return c.pointer; };
        picker.show();
        ASSERT_NE(picker.panel(), nullptr) << c.name;
        const QRect frame = picker.panel()->contentGeometry();
        EXPECT_TRUE(c.within.adjusted(8, 8, -8, -8).contains(frame)) << c.name;
        picker.close();
    }
}

}  // namespace
