#pragma once
// The Scheduler over the Qt event loop of the GUI thread. Posted work is a queued call; delays
// and repeating tasks are precise QTimers, which Qt also fires inside nested event loops (open
// menus, drags, modal dialogs), so the clipboard poll and the expiry sweep go on there. A
// repeating task whose work spins a nested loop is not re-entered by its own next tick.
//
// Create it on the GUI thread after the QCoreApplication; destroy it there before the
// application. Identity type; members callable from any thread (see Scheduler).

#include <memory>

#include "platform/Scheduler.h"

namespace platform::x11 {

class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    void post(Work work) override;
    TaskId postAfter(double seconds, Work work) override;
    TaskId repeating(double interval, Work work) override;
    bool cancel(TaskId id) override;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::x11
