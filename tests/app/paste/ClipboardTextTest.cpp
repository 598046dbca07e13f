// The "{clipboard}" source over the offscreen platform's in-process clipboard.

#include <chrono>
#include <string>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/paste/ClipboardText.h"
#include "core/Placeholders.h"
#include "tests/app/support/TempFolder.h"

namespace app {
namespace {

using namespace std::chrono_literals;

TEST(ClipboardText, EmptyWithoutAnApplication) {
    EXPECT_EQ(clipboardText(), "");
}

TEST(ClipboardText, PlainTextOnlyAndAnswersOtherThreads) {
    testing::ScopedEnv platform("QT_QPA_PLATFORM", std::string("offscreen"));
    int argc = 1;
    char name[] = "app_settings_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();

    clipboard->setText(QStringLiteral("héllo"));
    EXPECT_EQ(clipboardText(), "héllo");
    core::Placeholders::clipboardProvider = [] { return clipboardText(); };
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[héllo]");

    // An image and no text gives the empty string.
    auto* image = new QMimeData;
    QImage pixels(4, 4, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    image->setImageData(pixels);
    clipboard->setMimeData(image);
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[]");
    core::Placeholders::clipboardProvider = nullptr;

    // Another thread is answered by the running GUI thread...
    clipboard->setText(QStringLiteral("from the gui thread"));
    std::string seen;
    QEventLoop loop;
    std::thread worker([&] {
        seen = clipboardText();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_EQ(seen, "from the gui thread");

    // ...and gets the empty string, not a hang, while the GUI thread waits for it.
    std::string blocked = "unset";
    std::thread waiting([&] { blocked = clipboardText(50ms); });
    waiting.join();
    EXPECT_EQ(blocked, "");
    QCoreApplication::processEvents();  // the late request finds its answer discarded
}

}  // namespace
}  // namespace app
