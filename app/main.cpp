// The program's entry point: opens the store, reads the settings, pushes the three values the
// core needs into it, and then either runs the self-test ("--selftest" anywhere among the
// arguments, without any application object, so it runs without a display) or starts the
// application.

#include <cstdio>
#include <string>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

#include "app/AppCapture.h"
#include "app/AppSettings.h"
#include "core/ClipStore.h"
#include "core/Placeholders.h"
#include "core/SecretDetector.h"
#include "core/SelfTest.h"

namespace {

// The desktop clipboard's plain text, or the empty string when it holds none or no application
// object exists yet (the self-test runs without one). The clipboard belongs to the GUI thread,
// so other threads ask it there.
std::string clipboardText() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return {};
    QString text;
    const auto read = [&text] { text = QGuiApplication::clipboard()->text(QClipboard::Clipboard); };
    if (QThread::currentThread() == application->thread()) {
        read();
    } else {
        QMetaObject::invokeMethod(application, read, Qt::BlockingQueuedConnection);
    }
    return text.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);

    core::ClipStore& store = core::ClipStore::shared();
    app::AppSettings& settings = app::AppSettings::shared();
    store.setRetentionLimit(settings.retentionLimit());
    core::SecretDetector::autoExpiryEnabled.store(settings.secretAutoExpiry());
    core::Placeholders::clipboardProvider = clipboardText;

    if (app::AppCapture::hasSwitch(arguments, "--selftest")) {
        core::runSelfTest();
        std::fflush(stdout);
        return 0;
    }

    std::fputs("Quorvel: the application is not built yet; only --selftest runs.\n", stderr);
    return 2;
}
