// The AT-SPI focus tracker against a real accessibility bus: a private D-Bus session (the
// accessibility bus is started by it on demand), a private Xvfb display with a window manager,
// and another process with a plain and a password field. The secure-input probe over the
// tracker sees the password field and names its application.

#include "platform/x11/AtspiFocusTracker.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/FocusSecureInputProbe.h"
#include "tests/platform/FocusTrackerContract.h"
#include "tests/platform/support/XvfbDisplay.h"
#include "tests/support/Wait.h"

namespace {

using platform::FocusedElement;

int argc = 1;
char arg0[] = "atspi_focus_tracker_test";
char* argv[] = {arg0, nullptr};

// A session bus of our own, so the test never touches the user's.
struct SessionBus {
    pid_t pid = -1;
    std::string address;
    std::string error;

    SessionBus() {
        std::FILE* out =
            ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (!out) {
            error = "dbus-daemon did not start";
            return;
        }
        char line[512];
        if (std::fgets(line, sizeof line, out)) address = std::string(line);
        if (std::fgets(line, sizeof line, out)) pid = std::atoi(line);
        ::pclose(out);
        while (!address.empty() && (address.back() == '\n' || address.back() == ' ')) {
            address.pop_back();
        }
        if (address.empty() || pid <= 0) error = "dbus-daemon gave no address";
    }
    ~SessionBus() {
        if (pid > 0) ::kill(pid, SIGTERM);
    }
    bool ok() const { return error.empty(); }
};

// A runtime folder of our own: the accessibility bus launcher puts its socket there (else at
// a fixed path under ~/.cache, which every other accessible program started meanwhile on this
// machine would take over).
struct RuntimeDir {
    std::string path;
    RuntimeDir() {
        char pattern[] = "/tmp/quorvel-atspi-XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) path = made;
    }
    ~RuntimeDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

struct Env : ::testing::Environment {
    void SetUp() override {
        runtime = std::make_unique<RuntimeDir>();
        if (!runtime->path.empty()) setenv("XDG_RUNTIME_DIR", runtime->path.c_str(), 1);
        bus = std::make_unique<SessionBus>();
        if (!bus->ok()) return;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus->address.c_str(), 1);
        display = std::make_unique<testsupport::XvfbDisplay>(
            testsupport::XvfbDisplay::Options{.windowManager = true});
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override {
        app.reset();
        display.reset();
        bus.reset();
        runtime.reset();
    }
    std::unique_ptr<RuntimeDir> runtime;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<QCoreApplication> app;
};
Env* env = static_cast<Env*>(::testing::AddGlobalTestEnvironment(new Env));

struct FieldWindow {
    QProcess process;

    FieldWindow() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        process.setProcessEnvironment(environment);
        process.start(QUORVEL_FOCUS_FIELD_HELPER, {});
    }
    ~FieldWindow() {
        if (process.state() != QProcess::NotRunning) {
            process.write("quit\n");
            if (!process.waitForFinished(2000)) process.kill();
            process.waitForFinished(1000);
        }
    }
    std::string readLine(int ms = 60000) {
        QDeadlineTimer deadline(ms);
        while (!process.canReadLine() && !deadline.hasExpired()) {
            process.waitForReadyRead(50);
        }
        return process.readLine().trimmed().toStdString();
    }
    std::string command(const std::string& line) {
        process.write((line + "\n").c_str());
        process.waitForBytesWritten(1000);
        return readLine();
    }
    // Moves the focus into the password field from the plain one, so that each call makes a
    // fresh focus event: one sent before the helper's accessibility bridge was up is lost, and
    // focusing an already focused field sends none.
    void refocusPassword() {
        command("focus plain");
        command("focus password");
    }
};

struct AtspiTest : ::testing::Test {
    void SetUp() override {
        if (!env->bus->ok()) GTEST_SKIP() << env->bus->error;
        if (!env->display->ok()) GTEST_SKIP() << env->display->error();
    }
};

TEST_F(AtspiTest, PasswordFieldIsSecureInputHeldByItsApplication) {
    platform::x11::AtspiFocusTracker tracker(2.0);
    ASSERT_TRUE(tracker.start());
    EXPECT_TRUE(tracker.start());
    platform::FocusSecureInputProbe probe(tracker);

    FieldWindow window;
    ASSERT_EQ(window.readLine(), "ready");
    // The window appears and takes the focus as the window manager gives it; ask again until
    // the tracker has seen a focus event from it.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            window.refocusPassword();
            return testsupport::holdsWithin(
                [&] { return tracker.focused() && tracker.focused()->passwordText; },
                std::chrono::milliseconds(500));
        },
        "the focus on the password field"));
    const FocusedElement element = *tracker.focused();
    EXPECT_EQ(element.applicationName, "Vault Helper");
    EXPECT_EQ(element.pid, window.process.processId());
    EXPECT_EQ(probe.current(), (platform::SecureInputState{true, "Vault Helper"}));

    ASSERT_EQ(window.command("focus plain"), "ok");
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return tracker.focused() && !tracker.focused()->passwordText; },
        "tracker.focused() && !tracker.focused()->passwordText"));
    EXPECT_TRUE(tracker.focused()->editableText);
    EXPECT_EQ(probe.current(), platform::SecureInputState{});

    // The caret of the plain field lies inside the field on screen.
    const std::string reply = window.command("text hello 2");
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(reply.c_str(), "ok %d %d %d %d", &x, &y, &w, &h), 4) << reply;
    std::optional<platform::ScreenRect> caret;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            caret = tracker.caretBounds();
            return caret && caret->height > 0;
        },
        "the caret's bounds"));
    EXPECT_GT(caret->x, x);
    EXPECT_LT(caret->x, x + w);
    EXPECT_GE(caret->y, y);
    EXPECT_LE(caret->y + caret->height, y + h + 1);

    // The geometry request: the caret as an empty range, the three candidate ranges around it
    // and the field's own extents, all in one answer.
    const std::optional<platform::FocusedTextGeometry> geometry = tracker.focusedTextGeometry();
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->pid, window.process.processId());
    EXPECT_EQ(geometry->selection, (platform::TextRange{2, 0}));
    ASSERT_EQ(geometry->rangeBounds.size(), 3u);
    EXPECT_EQ(geometry->rangeBounds[0].first, (platform::TextRange{1, 1}));
    ASSERT_TRUE(geometry->rangeBounds[0].second);
    const platform::ScreenRectF before = *geometry->rangeBounds[0].second;
    EXPECT_GT(before.height, 0);
    EXPECT_GT(before.x, x);
    EXPECT_LT(before.x + before.width, x + w);
    ASSERT_TRUE(geometry->elementExtents);
    EXPECT_NEAR(geometry->elementExtents->x, x, 2);
    EXPECT_NEAR(geometry->elementExtents->width, w, 4);

    tracker.stop();
    EXPECT_FALSE(tracker.isRunning());
    EXPECT_EQ(tracker.focused(), std::nullopt);
    EXPECT_EQ(tracker.caretBounds(), std::nullopt);
    EXPECT_EQ(tracker.focusedTextGeometry(), std::nullopt);
    // A stopped tracker starts again.
    ASSERT_TRUE(tracker.start());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            window.refocusPassword();
            return testsupport::holdsWithin(
                [&] { return tracker.focused() && tracker.focused()->passwordText; },
                std::chrono::milliseconds(500));
        },
        "the focus on the password field"));

    // The application quits while its password field has the focus: it holds nothing any more.
    window.process.write("quit\n");
    ASSERT_TRUE(window.process.waitForFinished(60000));
    EXPECT_EQ(tracker.focused(), std::nullopt);
    EXPECT_EQ(probe.current(), platform::SecureInputState{});
}

// The other application is the field helper on the private bus and display.
struct AtspiWorld : contract::FocusWorld {
    platform::x11::AtspiFocusTracker atspi{2.0};
    std::unique_ptr<FieldWindow> window;

    platform::FocusTracker& tracker() override { return atspi; }
    void openFieldApp() override {
        window = std::make_unique<FieldWindow>();
        ASSERT_EQ(window->readLine(), "ready");
    }
    // A focus event sent before the helper's accessibility bridge was up is lost: move the
    // focus again until the tracker has seen one.
    void focusPassword() override {
        testsupport::waitUntil(
            [&] {
                window->refocusPassword();
                return testsupport::holdsWithin(
                    [&] { return atspi.focused() && atspi.focused()->passwordText; },
                    std::chrono::milliseconds(500));
            },
            "the focus on the password field");
    }
    void focusPlain() override { ASSERT_EQ(window->command("focus plain"), "ok"); }
    platform::ScreenRect setPlainText(const std::string& text, int caret) override {
        const std::string reply = window->command("text " + text + " " + std::to_string(caret));
        platform::ScreenRect field;
        EXPECT_EQ(std::sscanf(reply.c_str(), "ok %d %d %d %d", &field.x, &field.y, &field.width,
                              &field.height),
                  4)
            << reply;
        return field;
    }
    void quitFieldApp() override {
        window->process.write("quit\n");
        EXPECT_TRUE(window->process.waitForFinished(60000));
    }
    void runUntil(const std::function<bool()>& done) override {
        testsupport::waitUntil(done, "the contract's condition");
    }
};

TEST_F(AtspiTest, KeepsTheFocusTrackerContract) {
    AtspiWorld world;
    contract::expectFocusTrackerContract(world);
}

}  // namespace
