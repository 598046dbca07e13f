#include "app/kit/MainScreen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "app/kit/KitServices.h"
#include "app/kit/X11Support.h"
#include "platform/Workspace.h"

namespace kit {

QScreen* mainScreen(platform::Workspace* workspace) {
    if (!workspace) workspace = kit::workspace();
    if (workspace) {
        if (auto front = workspace->frontmostApp(); front && front->window != 0) {
            if (auto frame = x11::windowFrame(static_cast<x11::WindowId>(front->window))) {
                const QPoint centre(frame->x + frame->width / 2, frame->y + frame->height / 2);
                if (QScreen* screen = QGuiApplication::screenAt(centre)) return screen;
            }
        }
    }
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) return screen;
    return QGuiApplication::primaryScreen();
}

QRect mainScreenFrame(platform::Workspace* workspace) {
    if (QScreen* screen = mainScreen(workspace)) return screen->availableGeometry();
    return QRect(0, 0, 1200, 800);
}

}  // namespace kit
