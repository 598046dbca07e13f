#include "app/kit/FocusHandBack.h"

#include <QApplication>
#include <QWidget>

namespace kit {

namespace {

std::uint64_t idOf(const QWidget* w) {
    return w && w->internalWinId() ? static_cast<std::uint64_t>(w->internalWinId()) : 0;
}

// Our own top-level widget with that native window id, if any.
QWidget* ownWindow(std::uint64_t id) {
    if (id == 0) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (idOf(w) == id) return w;
    return nullptr;
}

}  // namespace

// Which of our windows has the keyboard. The server's answer when there is a workspace: Qt
// learns of focus changes a little later, so right after one panel replaced another Qt can
// still name the old one.
QWidget* FocusHandBack::activeOwn() const {
    if (!workspace_) return QApplication::activeWindow();
    const auto id = workspace_->activeOwnWindow();
    return id ? ownWindow(*id) : nullptr;
}

void FocusHandBack::remember(const QWidget* self) {
    QWidget* active = activeOwn();
    if (active && self && active == self->window()) return;
    own_ = active;
    app_.reset();
    if (workspace_) app_ = workspace_->frontmostApp();
}

bool FocusHandBack::restore(const QWidget* self) {
    if (!own_ && !app_) return false;
    const std::optional<platform::RunningApp> before = app_;
    QPointer<QWidget> own = own_;
    own_ = nullptr;
    app_.reset();

    const bool ours =
        workspace_ ? workspace_->thisProgramIsActive() : QApplication::activeWindow() != nullptr;
    if (ours) {
        // Another window of ours has the focus now: leave it there.
        QWidget* active = activeOwn();
        if (active && (!self || active != self->window())) return false;
    } else if (workspace_) {
        // The user went to another application meanwhile: it keeps the keyboard.
        const auto front = workspace_->frontmostApp();
        if (front && (!before || front->window != before->window)) return false;
    }
    if (own) {
        if (!own->isVisible()) return false;
        own->activateWindow();
        return true;
    }
    if (!before || !workspace_ || workspace_->isThisProgram(*before)) return false;
    return workspace_->activate(*before);
}

}  // namespace kit
