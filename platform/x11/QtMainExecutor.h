#pragma once
// The main executor of a Qt application: execute() queues the work onto the GUI thread's event
// loop (never runs it inline, also when called on the GUI thread). Constructing one installs it
// as base::Executor::main(); destroying it uninstalls it, so work posted afterwards runs inline.
//
// Create it on the GUI thread after the QCoreApplication and destroy it before the application;
// work still queued when the application goes is dropped. Identity type; execute() may be
// called from any thread.

#include <functional>

#include "base/Executor.h"

class QObject;

namespace platform::x11 {

class QtMainExecutor final : public base::Executor {
public:
    QtMainExecutor();
    ~QtMainExecutor() override;
    QtMainExecutor(const QtMainExecutor&) = delete;
    QtMainExecutor& operator=(const QtMainExecutor&) = delete;

    void execute(std::function<void()> work) override;

private:
    QObject* context_;
};

}  // namespace platform::x11
