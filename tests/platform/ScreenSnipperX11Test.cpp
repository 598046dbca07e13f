// The snip overlay on a real display, driven by XTest mouse and key events: a drag saves that
// part of the screen as PNG, Escape and a click without a drag cancel.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QWindow>

#include <filesystem>
#include <memory>

#include "platform/x11/QtScreenSnipper.h"
#include "tests/platform/ScreenSnipperContract.h"
#include "tests/support/QtEnvironment.h"
#include "tests/support/Wait.h"

// Xlib last: its macros (Bool, Status, None) clash with Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

auto* const gEnv = testsupport::addQtX11Environment<QGuiApplication>();

// The colour the screen shows at (x, y) now.
QColor screenPixel(int x, int y) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, 1, 1).toImage();
    return shot.isNull() ? QColor() : QColor(shot.pixel(0, 0));
}

// Synthetic input on a connection of its own, as a user's mouse and keyboard.
class Input {
public:
    Input() : display_(XOpenDisplay(nullptr)) {}
    ~Input() {
        if (display_) XCloseDisplay(display_);
    }
    void move(int x, int y) {
        XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
        XFlush(display_);
        testsupport::settle(std::chrono::milliseconds(40));
    }
    void button(bool down) {
        XTestFakeButtonEvent(display_, 1, down, CurrentTime);
        XFlush(display_);
        testsupport::settle(std::chrono::milliseconds(40));
    }
    void escape() {
        const KeyCode code = XKeysymToKeycode(display_, XK_Escape);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        testsupport::settle(std::chrono::milliseconds(40));
    }

private:
    Display* display_;
};

// A window of ours that paints a known picture: red with a blue square at (60, 40) in it.
class Backdrop : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(220, 30, 30));
        painter.fillRect(QRect(60, 40, 50, 50), QColor(20, 40, 210));
    }
};

struct SnipFixture : ::testing::Test {
    std::filesystem::path destination = std::filesystem::temp_directory_path() /
                                        ("quorvel-snip-" + std::to_string(::getpid()) + ".png");
    Backdrop backdrop;
    platform::x11::QtScreenSnipper snipper;
    Input input;
    std::optional<bool> result;

    void SetUp() override {
        if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
        backdrop.setFlags(Qt::FramelessWindowHint);
        backdrop.setGeometry(100, 100, 300, 200);
        backdrop.show();
        // On screen and painted: the snip grabs what the screen shows.
        ASSERT_TRUE(
            testsupport::waitUntil([] { return screenPixel(150, 130) == QColor(220, 30, 30); },
                                   "screenPixel(150, 130) == QColor(220, 30, 30)"));
    }
    void TearDown() override { std::filesystem::remove(destination); }

    void begin() {
        ASSERT_TRUE(snipper.begin(destination.string(), [this](bool saved) { result = saved; }));
        awaitOverlay();
    }
    void awaitOverlay() {
        // The overlay is on screen; it asked for the pointer and keyboard before that.
        ASSERT_TRUE(testsupport::waitUntil(
            [this] {
                for (QWindow* window : QGuiApplication::topLevelWindows()) {
                    if (window != &backdrop && window->isExposed()) return true;
                }
                return false;
            },
            "the overlay on screen"));
    }
    void waitForResult() {
        testsupport::waitUntil([this] { return result.has_value(); }, "result.has_value()");
    }
};

TEST_F(SnipFixture, ADragSavesThatPartOfTheScreen) {
    begin();
    input.move(150, 130);
    input.button(true);
    input.move(250, 170);
    input.move(290, 210);
    input.button(false);
    waitForResult();
    ASSERT_EQ(result, true);
    QImage saved(QString::fromStdString(destination.string()));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(140, 80));
    // (150,130) on screen is (50,30) in the backdrop: red; its blue square starts at (160,140).
    EXPECT_EQ(QColor(saved.pixel(2, 2)), QColor(220, 30, 30));
    EXPECT_EQ(QColor(saved.pixel(20, 20)), QColor(20, 40, 210));
    EXPECT_FALSE(snipper.isActive());
}

TEST_F(SnipFixture, EscapeAndAClickWithoutADragCancel) {
    begin();
    input.escape();
    waitForResult();
    EXPECT_EQ(result, false);
    EXPECT_FALSE(std::filesystem::exists(destination));

    result.reset();
    begin();
    input.move(200, 200);
    input.button(true);
    input.button(false);
    waitForResult();
    EXPECT_EQ(result, false);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

// The user drags over the backdrop, or presses Escape.
struct X11SnipWorld : contract::SnipWorld {
    explicit X11SnipWorld(SnipFixture& fixture) : fixture(fixture) {
        folderPath = std::filesystem::temp_directory_path() /
                     ("quorvel-snip-contract-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folderPath);
        std::filesystem::create_directories(folderPath);
    }
    ~X11SnipWorld() override { std::filesystem::remove_all(folderPath); }
    SnipFixture& fixture;
    std::filesystem::path folderPath;

    platform::ScreenSnipper& snipper() override { return fixture.snipper; }
    std::filesystem::path folder() override { return folderPath; }
    void awaitOverlay() override { fixture.awaitOverlay(); }
    void select() override {
        fixture.input.move(150, 130);
        fixture.input.button(true);
        fixture.input.move(250, 170);
        fixture.input.button(false);
    }
    void cancel() override { fixture.input.escape(); }
    void runUntil(const std::function<bool()>& done) override {
        testsupport::waitUntil(done, "the contract's condition");
    }
};

TEST_F(SnipFixture, KeepsTheScreenSnipperContract) {
    X11SnipWorld world(*this);
    contract::expectScreenSnipperContract(world);
}

}  // namespace
