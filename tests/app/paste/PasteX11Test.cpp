// A text clip pasted through the real clipboard and XTest lands in another process's window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <memory>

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

    for (const std::string& text : {std::string("Hello from the stack"),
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

}  // namespace
