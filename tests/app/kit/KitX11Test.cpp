// Floating panels on a real X server with a window manager (a private Xvfb with openbox): the
// window states panels carry, and the keyboard focus going to a key panel and back to the app
// the user was in, while another process's window is that app.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "app/kit/FloatingPanel.h"
#include "app/kit/KitServices.h"
#include "app/kit/Shapes.h"
#include "app/kit/X11Support.h"
#include "platform/x11/X11Workspace.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

using testsupport::HelperProcess;
using testsupport::XvfbDisplay;

struct X11Env : testing::Environment {
    void SetUp() override {
        display = std::make_unique<XvfbDisplay>(XvfbDisplay::Options{.windowManager = true});
        if (!display->ok()) return;
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "kit_x11_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
        keys = xcb_connect(display->name().c_str(), nullptr);
        // Key panels hand the focus back through the program's one workspace.
        workspace = std::make_unique<platform::x11::X11Workspace>();
        kit::installWorkspace(workspace.get());
    }
    void TearDown() override {
        kit::installWorkspace(nullptr);
        workspace.reset();
        if (keys) xcb_disconnect(keys);
        app.reset();
        display.reset();
    }
    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<platform::x11::X11Workspace> workspace;
    xcb_connection_t* keys = nullptr;
};

X11Env* env = static_cast<X11Env*>(testing::AddGlobalTestEnvironment(new X11Env));

// How long to wait for the window manager or another process: generous, since a loaded machine
// can take seconds to map, expose or activate a window; every wait ends as soon as it holds.
constexpr int kWaitMs = 30000;
constexpr double kWaitSeconds = kWaitMs / 1000.0;

// Presses and releases keys by evdev keycode, as a user at the keyboard would (XTest).
void typeKeycodes(std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes) {
        xcb_test_fake_input(env->keys, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(env->keys, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(env->keys);
}
constexpr uint8_t kKeyA = 38, kKeyB = 56, kKeyC = 54;

void clickAt(int x, int y) {
    xcb_test_fake_input(env->keys, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE,
                        static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    xcb_test_fake_input(env->keys, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(env->keys, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(env->keys);
}

// A widget that counts the mouse presses it receives.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The window the window manager reports as active, read on the test's own connection.
std::optional<uint32_t> activeWindow() {
    xcb_connection_t* c = env->keys;
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    if (!atom) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    free(atom);
    std::optional<uint32_t> result;
    if (reply && xcb_get_property_value_length(reply) == 4) {
        const uint32_t id = *static_cast<uint32_t*>(xcb_get_property_value(reply));
        if (id != 0) result = id;
    }
    free(reply);
    return result;
}

bool windowExists(uint32_t window) {
    xcb_get_window_attributes_reply_t* r = xcb_get_window_attributes_reply(
        env->keys, xcb_get_window_attributes(env->keys, window), nullptr);
    free(r);
    return r != nullptr;
}

bool activeIs(uint32_t window) {
    return activeWindow() == window;
}

uint32_t idOf(const QWidget* w) {
    return static_cast<uint32_t>(w->winId());
}

class KitX11 : public testing::Test {
protected:
    void SetUp() override {
        if (!env->display || !env->display->ok())
            GTEST_SKIP() << (env->display ? env->display->error() : "no display");
        ASSERT_TRUE(kit::x11::available());
    }

    // Another app's window, shown and made active.
    uint32_t startOtherApp(HelperProcess& helper, const char* instance) {
        EXPECT_TRUE(helper.ok());
        const uint32_t id = helper.showWindow(instance, "KitOther", "Other app");
        EXPECT_NE(id, 0u);
        EXPECT_EQ(helper.command("activate", kWaitSeconds).rfind("ok", 0), 0u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return activeIs(id); }, kWaitMs))
            << "the other app never became active";
        return id;
    }

    kit::FloatingPanel* keyPanelWithField(QLineEdit*& field) {
        auto* panel = new kit::FloatingPanel(kit::PanelKind::Key);
        field = new QLineEdit;
        panel->setContent(field);
        panel->setCornerRadius(12);
        panel->setContentGeometry(QRect(300, 300, 320, 44));
        return panel;
    }
};

TEST_F(KitX11, KeyPanelTakesTypedKeysThenTheOtherAppGetsTheNextKey) {
    HelperProcess helper;
    const uint32_t other = startOtherApp(helper, "kitother");

    QLineEdit* field = nullptr;
    QPointer<kit::FloatingPanel> panel = keyPanelWithField(field);
    panel->present();
    field->setFocus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return activeIs(idOf(panel)) && panel->isActiveWindow(); }, kWaitMs));
    EXPECT_EQ(panel->findChild<QLineEdit*>(), field);

    typeKeycodes({kKeyA, kKeyB});
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->text() == QLatin1String("ab"); }, kWaitMs))
        << field->text().toStdString();

    panel->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(other); }, kWaitMs))
        << "focus was not handed back";
    typeKeycodes({kKeyC});
    const auto event = helper.nextEvent(kWaitSeconds);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*event, "key " + HelperProcess::hex("c"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, kWaitMs));
}

// The window manager, too, moves the focus to the last active window when a focused window
// disappears; so this asks for the hand-back while the panel is still on screen, where only the
// activation request can move the focus.
TEST_F(KitX11, HandBackActivatesTheRememberedWindowPastFocusStealingPrevention) {
    HelperProcess helper;
    const uint32_t other = startOtherApp(helper, "kitremembered");
    QLineEdit* field = nullptr;
    QPointer<kit::FloatingPanel> panel = keyPanelWithField(field);
    platform::x11::X11Workspace workspace;
    kit::FocusHandBack handBack(&workspace);
    handBack.remember(panel);
    ASSERT_TRUE(handBack.rememberedApp().has_value());
    EXPECT_EQ(handBack.rememberedApp()->window, other);
    panel->present();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(idOf(panel)); }, kWaitMs));
    EXPECT_TRUE(handBack.restore(panel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeIs(other); }, kWaitMs));
    EXPECT_TRUE(panel->isVisible());
    // Once handed back, a second restore has nothing to do.
    EXPECT_FALSE(handBack.restore(panel));
    panel->dismiss();
}

TEST_F(KitX11, AppThatQuitWhileThePanelWasOpenIsNotActivated) {
    QPointer<kit::FloatingPanel> panel;
    platform::x11::X11Workspace workspace;
    kit::FocusHandBack handBack(&workspace);
    {
        HelperProcess helper;
        startOtherApp(helper, "kitquits");
        QLineEdit* field = nullptr;
        panel = keyPanelWithField(field);
        handBack.remember(panel);
        panel->present();
        ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(idOf(panel)); }, kWaitMs));
    }  // the app quits
    ASSERT_TRUE(handBack.rememberedApp().has_value());
    const auto gone = static_cast<uint32_t>(handBack.rememberedApp()->window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowExists(gone); }, kWaitMs));
    EXPECT_FALSE(handBack.restore(panel));
    panel->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, kWaitMs));
}

TEST_F(KitX11, FocusStaysWhereTheUserMovedItWhileThePanelWasOpen) {
    HelperProcess first, second;
    const uint32_t a = startOtherApp(first, "kitfirst");
    QLineEdit* field = nullptr;
    QPointer<kit::FloatingPanel> panel = keyPanelWithField(field);
    panel->present();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(idOf(panel)); }, kWaitMs));
    // The user goes to a third window while the panel is open.
    const uint32_t b = startOtherApp(second, "kitsecond");
    ASSERT_NE(a, b);
    panel->dismiss();
    QTest::qWait(300);  // time for a wrong hand-back to arrive
    EXPECT_TRUE(activeIs(b));
}

TEST_F(KitX11, NonKeyPanelLeavesTheKeyboardWithTheAppAlsoWhenClicked) {
    HelperProcess helper;
    const uint32_t other = startOtherApp(helper, "kitpill");
    QPointer<kit::FloatingPanel> pill = new kit::FloatingPanel(kit::PanelKind::NonKey);
    auto* content = new PressCounter;
    pill->setContent(content);
    pill->setContentGeometry(QRect(40, 600, 260, 44));
    pill->present();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pill->windowHandle() && pill->windowHandle()->isExposed(); }, kWaitMs));
    clickAt(100, 620);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->presses == 1; }, kWaitMs));
    QTest::qWait(200);
    EXPECT_TRUE(activeIs(other));
    typeKeycodes({kKeyA});
    const auto event = helper.nextEvent(kWaitSeconds);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(*event, "key " + HelperProcess::hex("a"));
    pill->dismiss();
}

TEST_F(KitX11, ToastTakesClicksWithoutFocusAndTheHudLetsThemThrough) {
    HelperProcess helper;
    startOtherApp(helper, "kittoast");
    // Our own ordinary window under the HUD, to see where the HUD's clicks go.
    PressCounter below;
    below.setGeometry(100, 100, 400, 300);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below, kWaitMs));
    const uint32_t other = startOtherApp(helper, "kittoast2");

    QPointer<kit::FloatingPanel> hud = new kit::FloatingPanel(kit::PanelKind::StatusPassive);
    auto* hudContent = new PressCounter;
    hud->setContent(hudContent);
    hud->setContentGeometry(QRect(150, 150, 200, 40));
    hud->present();
    QPointer<kit::FloatingPanel> toast = new kit::FloatingPanel(kit::PanelKind::StatusClickable);
    auto* toastContent = new PressCounter;
    toast->setContent(toastContent);
    toast->setContentGeometry(QRect(700, 100, 340, 74));
    toast->present();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return hud->windowHandle()->isExposed() && toast->windowHandle()->isExposed(); },
        kWaitMs));

    clickAt(800, 130);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toastContent->presses == 1; }, kWaitMs));
    QTest::qWait(200);
    EXPECT_TRUE(activeIs(other)) << "a click on the toast took the focus";

    clickAt(250, 170);
    ASSERT_TRUE(QTest::qWaitFor([&] { return below.presses == 1; }, kWaitMs))
        << "the HUD kept the click";
    EXPECT_EQ(hudContent->presses, 0);
    hud->dismiss();
    toast->dismiss();
}

TEST_F(KitX11, PanelsHearWhenTheKeyboardLeavesForAnotherApp) {
    HelperProcess helper;
    const uint32_t other = startOtherApp(helper, "kitleave");
    QLineEdit* field = nullptr;
    QPointer<kit::FloatingPanel> palette = keyPanelWithField(field);
    QSignalSpy left(palette.data(), &kit::FloatingPanel::focusLeftApplication);
    palette->present();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(idOf(palette)); }, kWaitMs));

    // A second panel of ours taking the keyboard is not leaving the application.
    QLineEdit* field2 = nullptr;
    QPointer<kit::FloatingPanel> organize = keyPanelWithField(field2);
    organize->setContentGeometry(QRect(300, 400, 320, 44));
    organize->present();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(idOf(organize)); }, kWaitMs));
    organize->dismiss();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(idOf(palette)); }, kWaitMs))
        << "focus did not return to the first panel";
    QTest::qWait(300);
    EXPECT_EQ(left.count(), 0);

    EXPECT_EQ(helper.command("activate", kWaitSeconds).rfind("ok", 0), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeIs(other); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return left.count() == 1; }, kWaitMs));
    palette->dismiss();
}

// Position of `window`'s top-level ancestor (its frame, for a managed window) in the root
// window's stacking order, bottom first; -1 when not found.
int stackIndex(uint32_t window) {
    xcb_connection_t* c = env->keys;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_window_t w = window;
    while (true) {
        auto* q = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!q) return -1;
        const xcb_window_t parent = q->parent;
        free(q);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        w = parent;
    }
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return -1;
    int index = -1;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (kids[i] == w) index = i;
    }
    free(tree);
    return index;
}

TEST_F(KitX11, PanelsStayAboveAWindowActivatedAfterThem) {
    HelperProcess helper;
    startOtherApp(helper, "kitbelow");
    QPointer<kit::FloatingPanel> toast = new kit::FloatingPanel(kit::PanelKind::StatusClickable);
    toast->setContent(new QWidget);
    toast->setContentGeometry(QRect(10, 10, 340, 74));
    toast->present();
    QPointer<kit::FloatingPanel> pill = new kit::FloatingPanel(kit::PanelKind::NonKey);
    pill->setContent(new QWidget);
    pill->setContentGeometry(QRect(20, 40, 260, 44));
    pill->present();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return toast->windowHandle()->isExposed() && pill->windowHandle()->isExposed(); },
        kWaitMs));
    // An ordinary window of ours, shown before the app comes back, as a control.
    QWidget plain;
    plain.setGeometry(30, 60, 200, 100);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain, kWaitMs));
    // The user's app comes to the front again (as it does for a paste).
    const uint32_t other = startOtherApp(helper, "kitbelow2");
    // The window manager restacks the activated app above our ordinary window.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return stackIndex(other) >= 0 && stackIndex(idOf(&plain)) < stackIndex(other); },
        kWaitMs));
    const int app = stackIndex(other);
    EXPECT_GT(stackIndex(idOf(toast)), app);
    EXPECT_GT(stackIndex(idOf(pill)), app);
    toast->dismiss();
    pill->dismiss();
}

TEST_F(KitX11, PanelsAreOnEveryDesktopAboveAndOutOfTheTaskBar) {
    // Xvfb runs no compositor: panels are opaque and masked to their shape.
    EXPECT_FALSE(kit::x11::compositorRunning());
    EXPECT_FALSE(kit::translucencyAvailable());
    EXPECT_TRUE(kit::x11::windowManagerRunning());

    QLineEdit* field = nullptr;
    QPointer<kit::FloatingPanel> panel = keyPanelWithField(field);
    EXPECT_FALSE(panel->isTranslucent());
    panel->present();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->windowHandle()->isExposed(); }, kWaitMs));
    // Every desktop is the desktop number "all"; openbox keeps that instead of a sticky state.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto now = kit::x11::netWmState(idOf(panel));
            return kit::x11::netWmDesktop(idOf(panel)) == 0xFFFFFFFFu &&
                   std::find(now.begin(), now.end(), "_NET_WM_STATE_ABOVE") != now.end();
        },
        kWaitMs));
    const auto states = kit::x11::netWmState(idOf(panel));
    EXPECT_THAT(states, testing::IsSupersetOf({"_NET_WM_STATE_SKIP_TASKBAR",
                                               "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}));
    EXPECT_FALSE(panel->mask().isEmpty());
    panel->dismiss();
}

}  // namespace
