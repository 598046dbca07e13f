#pragma once
// Gives the keyboard back to the application that had it before one of our panels took it.
//
// A key-capable panel becomes the active window while it is open; the user's app loses the
// focus for that time. remember() notes who had the keyboard when the panel shows: one of our
// own windows (a panel opened from the palette gives the focus back to the palette), else the
// desktop's frontmost application as the Workspace reports it. restore() brings that back when
// the panel closes, but only while the panel still holds the focus: if the user clicked into
// another window meanwhile, that window keeps it.
//
// Owned by its panel; borrows the Workspace, which must outlive it. Main thread only. Without a
// workspace only our own windows are handed back.

#include <optional>

#include <QPointer>

#include "platform/Workspace.h"

class QWidget;

namespace kit {

class FocusHandBack {
public:
    explicit FocusHandBack(platform::Workspace* workspace) : workspace_(workspace) {}

    // Notes who has the keyboard, unless it is `self` (a panel shown again keeps what it had).
    void remember(const QWidget* self);
    // Brings the remembered window back when `self` (about to hide) still has the focus, or no
    // window has it. Returns whether an activation was asked for.
    bool restore(const QWidget* self);

    // The desktop's frontmost application when remember() ran; the one restore() activates
    // unless one of our own windows had the keyboard then.
    std::optional<platform::RunningApp> rememberedApp() const { return app_; }
    // Whether one of our own windows had the keyboard when remember() ran.
    bool rememberedOwnWindow() const { return !own_.isNull(); }

private:
    QWidget* activeOwn() const;

    platform::Workspace* workspace_;
    QPointer<QWidget> own_;
    std::optional<platform::RunningApp> app_;
};

}  // namespace kit
