// The keyword expander end to end on a private Xvfb display with a window manager: the user's
// keys come from the server's own keyboard device (XTest device events, as a person's would), the
// expander runs on the real key monitor, key sender and workspace, and the text lands in a
// plain-text editor of another process.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QProcess>

#include "app/expander/KeywordExpander.h"
#include "base/Clock.h"
#include "base/Executor.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "platform/x11/QtMainExecutor.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Workspace.h"
#include "tests/app/support/TextWindow.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

struct X11Env : ::testing::Environment {
    void SetUp() override {
        display = std::make_unique<testsupport::XvfbDisplay>(
            testsupport::XvfbDisplay::Options{.windowManager = true});
        if (!display->ok()) return;
        static int argc = 1;
        static char name[] = "app_expander_x11_test";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        executor = std::make_unique<platform::x11::QtMainExecutor>();
    }
    void TearDown() override {
        executor.reset();
        app.reset();
        display.reset();
    }
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<platform::x11::QtMainExecutor> executor;
};

X11Env* const env = static_cast<X11Env*>(::testing::AddGlobalTestEnvironment(new X11Env));

// Types ASCII text on the physical keyboard, one key at a time, letting the event loop run.
void typeAsUser(testsupport::X11Input& input, const std::string& text) {
    for (char c : text) {
        const unsigned keycode = input.keycode(static_cast<unsigned char>(c));
        ASSERT_NE(keycode, 0u) << "no key for '" << c << "'";
        input.userTap(keycode);
        testsupport::TextWindow::pump(0.02);
    }
}

class KeywordExpanderX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!env->display->ok()) GTEST_SKIP() << env->display->error();
        char pattern[] = "/tmp/quorvel-expander-x11-XXXXXX";
        directory_ = mkdtemp(pattern);
        store = std::make_unique<core::ClipStore>(directory_, clock);
        window = std::make_unique<testsupport::TextWindow>();
        ASSERT_TRUE(window->ok());
        input = std::make_unique<testsupport::X11Input>();
        ASSERT_TRUE(input->ok());
        input->focus(window->window());
        ASSERT_TRUE(input->waitForFocus(window->window()));
        expander = std::make_unique<app::KeywordExpander>(app::KeywordExpander::Services{
            *store, monitor, sender, workspace, base::Executor::main(),
            base::NotificationCenter::defaultCenter(), [] { return std::vector<std::string>(); },
            clock});
        observer_ = base::NotificationCenter::defaultCenter().addObserver(
            "QuorvelDidExpandSnippet", nullptr, nullptr, [this](const base::Notification& n) {
                if (const std::string* keyword = n.string("keyword")) announced.push_back(*keyword);
            });
    }
    void TearDown() override {
        if (observer_) base::NotificationCenter::defaultCenter().removeObserver(observer_);
        expander.reset();
        window.reset();
        store.reset();
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

    base::SystemClock clock;
    std::unique_ptr<core::ClipStore> store;
    std::unique_ptr<testsupport::TextWindow> window;
    std::unique_ptr<testsupport::X11Input> input;
    std::shared_ptr<platform::x11::SentKeys> sentKeys = std::make_shared<platform::x11::SentKeys>();
    platform::x11::X11KeyMonitor monitor{std::string(), sentKeys};
    platform::x11::X11KeySender sender{std::string(), sentKeys};
    platform::x11::X11Workspace workspace;
    std::unique_ptr<app::KeywordExpander> expander;
    std::vector<std::string> announced;

private:
    std::filesystem::path directory_;
    base::NotificationCenter::Token observer_ = 0;
};

TEST_F(KeywordExpanderX11Test, TypedKeywordsExpandInAnotherApplicationsWindow) {
    // The longer keywords make ";sig" and ";dear" wait for their completing key: the user
    // types nothing more while an expansion is being typed.
    store->createSnippet(
        {.name = "Signature", .text = "Best regards,\nAnn Example", .keyword = ";sig"});
    store->createSnippet({.name = "Full signature", .text = "unused", .keyword = ";signature"});
    store->createSnippet({.name = "Dearest", .text = "unused", .keyword = ";dearest"});
    store->createSnippet({.name = "Letter",
                          .text = "Dear{cursor}, \xE2\x80\x94 Gr\xC3\xBC\xC3\x9F"
                                  "e aus \xE6\x9D\xB1\xE4\xBA\xAC",
                          .keyword = ";dear"});
    expander->start();
    ASSERT_TRUE(monitor.isRunning());

    typeAsUser(*input, ";sig ");
    EXPECT_TRUE(window->waitForText("Best regards,\nAnn Example ", 10)) << window->lastText();
    testsupport::TextWindow::pump(0.1);
    EXPECT_THAT(announced, ::testing::ElementsAre(";sig"));

    ASSERT_TRUE(window->clear());
    // The completing space is typed again at the marker, where the caret stays.
    typeAsUser(*input, ";dear ");
    const std::string letter =
        "Dear , \xE2\x80\x94 Gr\xC3\xBC\xC3\x9F"
        "e aus \xE6\x9D\xB1\xE4\xBA\xAC";
    EXPECT_TRUE(window->waitForText(letter, 10)) << window->lastText();
    testsupport::TextWindow::pump(0.1);
    EXPECT_EQ(window->text(), letter);
    EXPECT_EQ(window->cursor(), 5);
    EXPECT_THAT(announced, ::testing::ElementsAre(";sig", ";dear"));

    // A click between the keyword's characters leaves them as typed.
    ASSERT_TRUE(window->clear());
    typeAsUser(*input, ";si");
    input->userClick(1);
    typeAsUser(*input, "g ");
    testsupport::TextWindow::pump(0.3);
    EXPECT_EQ(window->text(), ";sig ");
    EXPECT_EQ(announced.size(), 2u);
}

// Another program types for the user (xdotool here; on-screen keyboards and remote-desktop
// servers inject the same way): its keyword expands, and our expansion, typed through the same
// XTest device, never reaches the buffer, so a snippet whose text ends in its own keyword does not
// expand again.
TEST_F(KeywordExpanderX11Test, KeywordTypedByAnotherProgramExpands) {
    store->createSnippet({.name = "Echo", .text = "see ;ec", .keyword = ";ec"});
    expander->start();
    ASSERT_TRUE(monitor.isRunning());

    QProcess xdotool;
    xdotool.start("xdotool", {"type", "--delay", "30", ";ec"});
    ASSERT_TRUE(xdotool.waitForStarted(5000)) << "xdotool is not installed";
    while (xdotool.state() != QProcess::NotRunning) testsupport::TextWindow::pump(0.05);
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    EXPECT_TRUE(window->waitForText("see ;ec", 10)) << window->lastText();
    testsupport::TextWindow::pump(0.5);
    EXPECT_EQ(window->text(), "see ;ec");
    EXPECT_THAT(announced, ::testing::ElementsAre(";ec"));
}

}  // namespace
