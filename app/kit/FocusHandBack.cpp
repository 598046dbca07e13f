#include "app/kit/FocusHandBack.h"

#include <QApplication>
#include <QWidget>

#include "app/kit/X11Support.h"

namespace kit {

namespace {

// Our own top-level widget with that native window id, if any.
QWidget* ownWindow(std::uint32_t id) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() != 0 && static_cast<std::uint32_t>(w->internalWinId()) == id)
            return w;
    }
    return nullptr;
}

std::uint32_t idOf(const QWidget* w) {
    return w && w->internalWinId() ? static_cast<std::uint32_t>(w->internalWinId()) : 0;
}

}  // namespace

void FocusHandBack::remember(const QWidget* self) {
    if (!x11::available()) return;
    const auto active = x11::activeWindow();
    if (active && *active == idOf(self)) return;
    previous_ = active;
}

bool FocusHandBack::restore(const QWidget* self) {
    if (!x11::available() || !previous_) return false;
    const auto active = x11::activeWindow();
    const std::uint32_t selfId = idOf(self);
    // Someone else has the focus now (the user clicked elsewhere): leave it there.
    if (active && *active != selfId) return false;
    const std::uint32_t target = *previous_;
    previous_.reset();
    if (QWidget* own = ownWindow(target)) {
        if (!own->isVisible()) return false;
        own->activateWindow();
        return true;
    }
    return x11::activateWindow(target);
}

}  // namespace kit
