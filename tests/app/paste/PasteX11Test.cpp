// A text clip pasted through the real clipboard and XTest lands in another process's window, and
// in the terminals people run (xterm, st), with each terminal's own paste key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <QStandardPaths>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <sstream>

#include "app/paste/PasteService.h"
#include "platform/x11/QtScheduler.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "tests/support/QtEnvironment.h"

namespace {

auto* const gEnv = testsupport::addQtX11Environment<QApplication>({.windowManager = true});

// The target's next line with the given prefix, while our event loop keeps serving the
// clipboard.
std::optional<std::string> waitForLine(QProcess& process, const std::string& prefix, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        while (process.canReadLine()) {
            std::string line = process.readLine().trimmed().toStdString();
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        }
        process.waitForReadyRead(10);
    }
    return std::nullopt;
}

TEST(PasteX11, ATextClipLandsInTheOtherApplication) {
    if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
    platform::x11::X11Pasteboard pasteboard;
    platform::x11::X11KeySender keys;
    platform::x11::X11Workspace workspace;
    platform::x11::QtScheduler scheduler;
    app::PasteService service(pasteboard, keys, workspace, scheduler);
    ASSERT_TRUE(keys.isTrusted());

    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(QStringLiteral(QUORVEL_PASTE_TARGET), {});
    ASSERT_TRUE(target.waitForStarted(5000));
    ASSERT_TRUE(waitForLine(target, "ready", 30000)) << "the target window did not show";
    // The workspace follows the active window; wait until it sees the target in front.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        auto app = workspace.frontmostApp();
        if (app && app->pid == target.processId()) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    auto front = workspace.frontmostApp();
    ASSERT_TRUE(front && front->pid == target.processId());

    for (const std::string& text :
         {std::string("Hello from the stack"),
          std::string("h\u00e9llo w\u00f6rld \u2713 \u65e5\u672c\U0001F308\nline two")}) {
        core::ClipItem clip;
        clip.id = 1;
        clip.text = text;
        ASSERT_TRUE(service.paste(clip, true));
        auto pasted = waitForLine(target, "pasted ", 30000);
        ASSERT_TRUE(pasted) << "no paste arrived";
        EXPECT_EQ(QByteArray::fromHex(QByteArray::fromStdString(*pasted)).toStdString(), text);
        EXPECT_EQ(service.selfWriteChangeCount(), pasteboard.changeCount());
        // Let the paste settle before the next one.
        QElapsedTimer settle;
        settle.start();
        while (service.isPasting() && settle.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    target.kill();
    target.waitForFinished(2000);
}

// Runs the event loop until `done` holds or `ms` pass.
bool pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::string fileText(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A real terminal runs `cat` into a file: the clip pasted into it, then a Return the user types,
// leave exactly the clip's line there. With Ctrl+V, xterm's tty took the Return as a literal ^M
// and nothing arrived; a stray key would show in the file.
TEST(PasteX11, ATextClipLandsInRealTerminals) {
    if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
    platform::x11::X11Pasteboard pasteboard;
    platform::x11::X11KeySender keys;
    platform::x11::X11Workspace workspace;
    platform::x11::QtScheduler scheduler;
    app::PasteService service(pasteboard, keys, workspace, scheduler);
    ASSERT_TRUE(keys.isTrusted());

    struct Terminal {
        QString program;
        QStringList options;
    };
    for (const Terminal& terminal :
         {Terminal{"xterm", {"-u8"}}, Terminal{"urxvt", {}}, Terminal{"st", {}}}) {
        SCOPED_TRACE(terminal.program.toStdString());
        ASSERT_FALSE(QStandardPaths::findExecutable(terminal.program).isEmpty())
            << terminal.program.toStdString() << " is not installed (scripts/install-deps.sh)";
        QTemporaryDir dir;
        const QString out = dir.filePath("typed");
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(environment);
        // The shell's stty line tells us the tty is set up and cat is about to read.
        process.start(
            terminal.program,
            terminal.options +
                QStringList{"-e", "sh", "-c", "stty -echo; : > \"$0\"; exec cat >> \"$0\"", out});
        ASSERT_TRUE(process.waitForStarted(5000));
        ASSERT_TRUE(pumpUntil(
            [&] {
                auto app = workspace.frontmostApp();
                return app && app->pid == process.processId() && QFile::exists(out);
            },
            30000))
            << "the terminal did not come to the front";
        const auto front = workspace.frontmostApp();
        EXPECT_TRUE(app::PasteService::isTerminal(front)) << front->appId;
        pumpUntil([] { return false; }, 300);  // cat is reading

        // A text clip, then a file clip, which a terminal gets as its path.
        const QString file = dir.filePath("a b.txt");
        QFile(file).open(QIODevice::WriteOnly);
        std::string expected;
        for (const auto& [kind, text] :
             {std::pair{core::ClipKind::text, std::string("echo 'h\u00e9llo' \u2713 $HOME")},
              std::pair{core::ClipKind::file, file.toStdString()}}) {
            core::ClipItem clip;
            clip.id = 1;
            clip.kind = kind;
            clip.text = text;
            ASSERT_TRUE(service.paste(clip, true));
            ASSERT_TRUE(pumpUntil([&] { return !service.isPasting(); }, 10000));
            bool sent = false;
            keys.send({platform::KeyStep::press(platform::Key::returnKey)}, [&] { sent = true; });
            expected += text + "\n";
            EXPECT_TRUE(pumpUntil([&] { return sent && fileText(out) == expected; }, 10000))
                << "the terminal got \"" << fileText(out) << "\"";
        }
        process.terminate();
        process.waitForFinished(3000);
        if (process.state() != QProcess::NotRunning) process.kill();
        process.waitForFinished(2000);
    }
}

}  // namespace
