#include "app/panels/DoubleTapCommandMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "base/Clock.h"
#include "base/Shared.h"

namespace app {
namespace {

base::Installed<DoubleTapCommandMonitor> gShared{"DoubleTapCommandMonitor"};

platform::Modifiers fromQt(Qt::KeyboardModifiers modifiers) {
    platform::Modifiers out = 0;
    if (modifiers & Qt::ShiftModifier) out |= platform::kShift;
    if (modifiers & Qt::ControlModifier) out |= platform::kControl;
    if (modifiers & Qt::AltModifier) out |= platform::kAlt;
    if (modifiers & Qt::MetaModifier) out |= platform::kSuper;
    return out;
}

// The modifier a modifier key stands for; 0 for other keys. Caps Lock is a lock, not a held
// key: Qt does not tell its state, so in our own windows it is not seen.
platform::Modifiers modifierOfKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
            return platform::kShift;
        case Qt::Key_Control:
            return platform::kControl;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return platform::kAlt;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return platform::kSuper;
        default:
            return 0;
    }
}

bool isLockOrModifierKey(int key) {
    return modifierOfKey(key) != 0 || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

}  // namespace

DoubleTapCommandMonitor& DoubleTapCommandMonitor::shared() {
    return gShared.get();
}
void DoubleTapCommandMonitor::install(DoubleTapCommandMonitor* monitor) {
    gShared.install(monitor);
}

DoubleTapCommandMonitor::DoubleTapCommandMonitor(platform::KeyMonitor& monitor, base::Clock& clock)
    : monitor_(monitor), clock_(clock) {}

DoubleTapCommandMonitor::~DoubleTapCommandMonitor() {
    stop();
}

void DoubleTapCommandMonitor::start() {
    stop();
    monitor_.setHandler([this](const platform::KeyMonitorEvent& event) { handle(event); });
    monitor_.start();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    listening_ = true;
}

void DoubleTapCommandMonitor::stop() {
    if (!listening_) return;
    monitor_.stop();
    monitor_.setHandler(nullptr);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
    listening_ = false;
}

void DoubleTapCommandMonitor::handle(const platform::KeyMonitorEvent& event) {
    using Type = platform::KeyMonitorEvent::Type;
    switch (event.type) {
        case Type::keyDown:
            interrupted_ = true;
            return;
        case Type::mousePress:
            if ((event.modifiers & platform::kControl) || commandWasDown_) interrupted_ = true;
            return;
        case Type::modifiersChanged:
            break;
    }
    const platform::Modifiers flags = event.modifiers;
    if (flags == platform::kControl) {
        if (commandWasDown_) return;
        const double now = clock_.uptime();
        if (!interrupted_ && now - lastTap_ < kWindow) {
            lastTap_ = 0;
            commandWasDown_ = true;
            interrupted_ = false;
            if (onDoubleTap) onDoubleTap();
            return;
        }
        lastTap_ = now;
        commandWasDown_ = true;
        interrupted_ = false;
    } else if (flags & platform::kControl) {
        interrupted_ = true;
    } else {
        commandWasDown_ = false;
    }
}

bool DoubleTapCommandMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress)
        return false;
    // An application-wide filter sees a key at the window and again at each widget it passes
    // through: only the window's copy counts.
    if (!qobject_cast<QWindow*>(watched)) return false;
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            const platform::Modifiers held = fromQt(key->modifiers());
            if (isLockOrModifierKey(key->key())) {
                const platform::Modifiers bit = modifierOfKey(key->key());
                platform::KeyMonitorEvent change;
                change.type = platform::KeyMonitorEvent::Type::modifiersChanged;
                change.modifiers = event->type() == QEvent::KeyPress ? (held | bit) : (held & ~bit);
                handle(change);
            } else if (event->type() == QEvent::KeyPress) {
                platform::KeyMonitorEvent down;
                down.type = platform::KeyMonitorEvent::Type::keyDown;
                down.modifiers = held;
                down.isRepeat = key->isAutoRepeat();
                handle(down);
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            platform::KeyMonitorEvent press;
            press.type = platform::KeyMonitorEvent::Type::mousePress;
            press.modifiers = fromQt(mouse->modifiers());
            handle(press);
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace app
