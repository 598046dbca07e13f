#include "app/paste/ClipboardText.h"

#include <future>
#include <memory>

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

namespace app {

std::string clipboardText(std::chrono::milliseconds timeout) {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application) return {};
    const auto read = [] {
        return QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdString();
    };
    if (QThread::currentThread() == application->thread()) return read();
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = result->get_future();
    QMetaObject::invokeMethod(
        application, [result, read] { result->set_value(read()); }, Qt::QueuedConnection);
    if (future.wait_for(timeout) != std::future_status::ready) return {};
    return future.get();
}

}  // namespace app
