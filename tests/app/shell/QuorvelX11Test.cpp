// The built program on a private X server with a window manager and a tray host: its launch
// lines, a second launch that reopens the first, two launches at once, and no display at all.

#include <sys/stat.h>

#include <X11/keysym.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <sqlite3.h>

#include "base/Clock.h"
#include "core/ClipStore.h"
#include "tests/app/support/TempFolder.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace app {
namespace {

struct Env : ::testing::Environment {
    void SetUp() override {
        display = std::make_unique<testsupport::XvfbDisplay>(
            testsupport::XvfbDisplay::Options{.windowManager = true, .trayHost = true});
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override {
        application.reset();
        display.reset();
    }
    std::unique_ptr<testsupport::XvfbDisplay> display;
    std::unique_ptr<QCoreApplication> application;
    int argc = 1;
    char name[16] = "quorvel_x11";
    char* argv[2] = {name, nullptr};
};
Env* const gEnv = static_cast<Env*>(::testing::AddGlobalTestEnvironment(new Env));

// One copy of the program, its standard error collected as it comes.
class Program {
public:
    Program(const QProcessEnvironment& environment, QStringList arguments = {}) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(QUORVEL_BINARY), arguments);
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    // Waits until the output holds `text`; false after the timeout or when the program ended.
    bool waitFor(const std::string& text, int ms = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            output_ += process_.readAll().toStdString();
            if (output_.find(text) != std::string::npos) return true;
            if (process_.state() == QProcess::NotRunning) break;
            process_.waitForReadyRead(50);
        }
        output_ += process_.readAll().toStdString();
        return output_.find(text) != std::string::npos;
    }
    // The exit status, or -1 while it runs after `ms`.
    int waitForExit(int ms = 30000) {
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(ms)) return -1;
        output_ += process_.readAll().toStdString();
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    const std::string& output() const { return output_; }

private:
    QProcess process_;
    std::string output_;
};

struct QuorvelX11 : ::testing::Test {
    testing::TempFolder folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void SetUp() override {
        if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
        const std::filesystem::path runtime = folder.path() / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        environment.insert("DISPLAY", QString::fromStdString(gEnv->display->name()));
        environment.insert("QUORVEL_DATA_DIR",
                           QString::fromStdString((folder.path() / "data").string()));
        environment.insert("XDG_CONFIG_HOME",
                           QString::fromStdString((folder.path() / "config").string()));
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((folder.path() / "share").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        environment.insert("QUORVEL_DEFAULTS_SUITE", "quorvel-x11-test");
        environment.insert("QUORVEL_TESTING", "1");
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
    }
};

TEST_F(QuorvelX11, ShowsTheTrayIconHoldsTheHotKeysAndASecondLaunchReopensTheFirst) {
    Program first(environment);
    ASSERT_TRUE(first.waitFor("Quorvel: status item visible=1 button=ok")) << first.output();
    for (const char* line : {"Quorvel: hotkey Shift+Super+V palette registered",
                             "Quorvel: hotkey Ctrl+Super+V caret registered",
                             "Quorvel: hotkey Alt+Super+V stack registered",
                             "Quorvel: hotkey Shift+Super+2 OCR registered"}) {
        EXPECT_NE(first.output().find(line), std::string::npos) << line << "\n" << first.output();
    }

    Program second(environment);
    EXPECT_EQ(second.waitForExit(), 0) << second.output();
    EXPECT_EQ(second.output().find("hotkey"), std::string::npos) << second.output();
    EXPECT_TRUE(first.waitFor("Quorvel: reopen event (visible windows=")) << first.output();
    EXPECT_TRUE(first.running());
}

TEST_F(QuorvelX11, TwoLaunchesAtOnceLeaveOneRunning) {
    Program a(environment);
    Program b(environment);
    // One of the two hands over and exits 0; the other runs on.
    QElapsedTimer timer;
    timer.start();
    while (a.running() && b.running() && timer.elapsed() < 30000)
        a.waitFor("\x01", 20), b.waitFor("\x01", 20);
    ASSERT_NE(a.running(), b.running()) << a.output() << b.output();
    Program& runner = a.running() ? a : b;
    Program& other = a.running() ? b : a;
    EXPECT_EQ(other.waitForExit(), 0) << other.output();
    EXPECT_TRUE(runner.waitFor("Quorvel: status item visible=1")) << runner.output();
    EXPECT_TRUE(runner.waitFor("Quorvel: reopen event")) << runner.output();
}

// Ctrl+Q in the popover ("--popover" opens it half a second after launch) ends the program
// with status 0, without a crash on the way out.
TEST_F(QuorvelX11, CtrlQInThePopoverQuitsWithStatusZero) {
    Program program(environment, {QStringLiteral("--popover")});
    ASSERT_TRUE(program.waitFor("Quorvel: status item clicked (popover shown=0)"))
        << program.output();
    testsupport::X11Input input;
    ASSERT_TRUE(input.ok());
    const unsigned control = input.keycode(XK_Control_L);
    const unsigned q = input.keycode(XK_q);
    // The popup takes the keyboard once it is mapped; press until the program has gone.
    QElapsedTimer timer;
    timer.start();
    while (program.running() && timer.elapsed() < 30000) {
        input.userKey(control, true);
        input.userTap(q);
        input.userKey(control, false);
        input.sync();
        if (program.waitFor("Quorvel: quit", 300)) break;
    }
    EXPECT_EQ(program.waitForExit(), 0) << program.output();
    EXPECT_NE(program.output().find("Quorvel: quit"), std::string::npos) << program.output();
}

// A database whose search index an older version made (no prefix entries) is indexed again as
// the store opens; the screen says so before that wait, not only the log.
TEST_F(QuorvelX11, AnOlderSearchIndexIsRebuiltWithANoticeOnScreen) {
    const std::filesystem::path data = folder.path() / "data";
    {
        core::ClipStore store(data, base::Clock::system());
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(store.insert("older clip " + std::to_string(i), core::ClipKind::text));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data / "quorvel.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "DROP TABLE clips_fts; CREATE VIRTUAL TABLE clips_fts USING "
                           "fts5(text, content='clips', content_rowid='id');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    {
        Program program(environment);
        ASSERT_TRUE(program.waitFor("Quorvel: status item visible=1")) << program.output();
        const std::string& out = program.output();
        const auto notice = out.find("Quorvel: notice shown: Updating the search index…");
        const auto start = out.find("Quorvel: Updating the search index of 500 clips");
        const auto end = out.find("Quorvel: Search index updated in ");
        ASSERT_NE(notice, std::string::npos) << out;
        ASSERT_NE(start, std::string::npos) << out;
        ASSERT_NE(end, std::string::npos) << out;
        EXPECT_LT(notice, start);
        EXPECT_LT(start, end);
    }
    // The next start has nothing to rebuild, and says nothing of it.
    Program again(environment);
    ASSERT_TRUE(again.waitFor("Quorvel: status item visible=1")) << again.output();
    EXPECT_EQ(again.output().find("search index"), std::string::npos) << again.output();
}

TEST_F(QuorvelX11, WithoutADisplayItSaysSoAndExitsWithStatusOne) {
    environment.remove("DISPLAY");
    Program program(environment);
    EXPECT_EQ(program.waitForExit(), 1) << program.output();
    EXPECT_NE(program.output().find("Quorvel: no X11 display (DISPLAY is not set); run it in an "
                                    "X11 session, or use --selftest"),
              std::string::npos)
        << program.output();
}

}  // namespace
}  // namespace app
