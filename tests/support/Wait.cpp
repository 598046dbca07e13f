#include "tests/support/Wait.h"

#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace testsupport {

namespace {

// One short round: the events there are (objects deleted later included, as QTest::qWaitFor
// does), then a nap so that a wait does not spin a core the awaited process needs.
void spinOnce() {
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

testing::AssertionResult waitUntil(const std::function<bool()>& done, std::string_view what) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return testing::AssertionFailure()
                   << "gave up waiting for " << what << " after " << kWaitTimeout.count() << " ms";
        }
        spinOnce();
    }
    return testing::AssertionSuccess();
}

bool holdsWithin(const std::function<bool()>& done, std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        spinOnce();
    }
    return true;
}

void settle(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) spinOnce();
}

}  // namespace testsupport
