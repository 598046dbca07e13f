#include "platform/x11/QtScheduler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace platform::x11 {

namespace {

int toMilliseconds(double seconds, int minimum) {
    double ms = std::round(seconds * 1000.0);
    if (!(ms >= minimum)) return minimum;  // also NaN
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

}  // namespace

// Shared with queued calls and timer slots, which check `alive` before touching anything: a
// call queued from another thread may arrive after the scheduler is gone.
struct QtScheduler::Impl {
    struct Task {
        std::shared_ptr<Work> work;
        QTimer* timer = nullptr;  // GUI thread only; null until created there
        bool repeat = false;
        bool running = false;
    };

    QObject context;  // lives on the GUI thread; parent of every timer
    std::mutex mutex;
    std::map<TaskId, Task> tasks;
    TaskId nextId = 1;

    bool onGuiThread() const { return QThread::currentThread() == context.thread(); }

    // GUI thread: starts the timer of a task that is still scheduled.
    void startTimer(TaskId id, int ms) {
        std::lock_guard lock(mutex);
        auto it = tasks.find(id);
        if (it == tasks.end() || it->second.timer) return;
        auto* timer = new QTimer(&context);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!it->second.repeat);
        timer->setInterval(ms);
        QObject::connect(timer, &QTimer::timeout, &context, [this, id] { fire(id); });
        it->second.timer = timer;
        timer->start();
    }

    // GUI thread.
    void fire(TaskId id) {
        std::shared_ptr<Work> work;
        QTimer* finished = nullptr;
        {
            std::lock_guard lock(mutex);
            auto it = tasks.find(id);
            if (it == tasks.end()) return;
            if (it->second.repeat) {
                if (it->second.running) return;  // re-entered from a nested loop of the tick
                it->second.running = true;
                work = it->second.work;
            } else {
                work = std::move(it->second.work);
                finished = it->second.timer;
                tasks.erase(it);
            }
        }
        if (finished) finished->deleteLater();
        if (work && *work) (*work)();
        if (finished) return;
        std::lock_guard lock(mutex);
        auto it = tasks.find(id);
        if (it != tasks.end()) it->second.running = false;
    }
};

QtScheduler::QtScheduler() : impl_(std::make_shared<Impl>()) {
    if (auto* app = QCoreApplication::instance()) impl_->context.moveToThread(app->thread());
}

QtScheduler::~QtScheduler() {
    std::lock_guard lock(impl_->mutex);
    impl_->tasks.clear();  // timers go with the context
}

void QtScheduler::post(Work work) {
    std::weak_ptr<Impl> weak = impl_;
    QMetaObject::invokeMethod(
        &impl_->context,
        [weak, w = std::move(work)] {
            if (auto alive = weak.lock(); alive && w) w();
        },
        Qt::QueuedConnection);
}

TaskId QtScheduler::postAfter(double seconds, Work work) {
    TaskId id;
    {
        std::lock_guard lock(impl_->mutex);
        id = impl_->nextId++;
        impl_->tasks[id] = Impl::Task{std::make_shared<Work>(std::move(work)), nullptr, false};
    }
    int ms = toMilliseconds(std::max(0.0, seconds), 0);
    if (impl_->onGuiThread()) {
        impl_->startTimer(id, ms);
    } else {
        std::weak_ptr<Impl> weak = impl_;
        QMetaObject::invokeMethod(
            &impl_->context,
            [weak, id, ms] {
                if (auto alive = weak.lock()) alive->startTimer(id, ms);
            },
            Qt::QueuedConnection);
    }
    return id;
}

TaskId QtScheduler::repeating(double interval, Work work) {
    TaskId id;
    {
        std::lock_guard lock(impl_->mutex);
        id = impl_->nextId++;
        impl_->tasks[id] = Impl::Task{std::make_shared<Work>(std::move(work)), nullptr, true};
    }
    int ms = toMilliseconds(interval, 1);
    if (impl_->onGuiThread()) {
        impl_->startTimer(id, ms);
    } else {
        std::weak_ptr<Impl> weak = impl_;
        QMetaObject::invokeMethod(
            &impl_->context,
            [weak, id, ms] {
                if (auto alive = weak.lock()) alive->startTimer(id, ms);
            },
            Qt::QueuedConnection);
    }
    return id;
}

bool QtScheduler::cancel(TaskId id) {
    QTimer* timer = nullptr;
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->tasks.find(id);
        if (it == impl_->tasks.end()) return false;
        timer = it->second.timer;
        impl_->tasks.erase(it);
    }
    // The task is gone from the table, so a pending timeout does nothing; the timer object
    // itself belongs to the GUI thread.
    if (timer) QMetaObject::invokeMethod(timer, &QObject::deleteLater, Qt::AutoConnection);
    return true;
}

}  // namespace platform::x11
