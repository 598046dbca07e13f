#include "platform/x11/QtMainExecutor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace platform::x11 {

QtMainExecutor::QtMainExecutor() : context_(new QObject) {
    // The context lives on the GUI thread, so queued calls to it run there.
    if (auto* app = QCoreApplication::instance()) context_->moveToThread(app->thread());
    base::Executor::setMain(this);
}

QtMainExecutor::~QtMainExecutor() {
    if (&base::Executor::main() == this) base::Executor::setMain(nullptr);
    delete context_;  // drops queued calls that have not run
}

void QtMainExecutor::execute(std::function<void()> work) {
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace platform::x11
