#include "tests/platform/X11Input.h"

#include <chrono>
#include <cstring>
#include <thread>

// Xlib last: it defines None, Bool, True, False as macros.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

struct X11Input::Impl {
    Display* display = nullptr;
    XDevice* keyboard = nullptr;
    XDevice* mouse = nullptr;
};

X11Input::X11Input() : impl_(std::make_unique<Impl>()) {
    impl_->display = XOpenDisplay(nullptr);
    if (!impl_->display) return;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(impl_->display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        const bool xtest = std::strstr(devices[i].name, "XTEST") != nullptr;
        if (xtest) continue;
        if (devices[i].use == XISlaveKeyboard && !impl_->keyboard)
            impl_->keyboard = XOpenDevice(impl_->display, static_cast<XID>(devices[i].deviceid));
        if (devices[i].use == XISlavePointer && !impl_->mouse)
            impl_->mouse = XOpenDevice(impl_->display, static_cast<XID>(devices[i].deviceid));
    }
    XIFreeDeviceInfo(devices);
}

X11Input::~X11Input() {
    if (!impl_->display) return;
    if (impl_->keyboard) XCloseDevice(impl_->display, impl_->keyboard);
    if (impl_->mouse) XCloseDevice(impl_->display, impl_->mouse);
    XCloseDisplay(impl_->display);
}

bool X11Input::ok() const {
    return impl_->display && impl_->keyboard && impl_->mouse;
}

unsigned X11Input::keycode(unsigned long keysym) const {
    return XKeysymToKeycode(impl_->display, keysym);
}

void X11Input::userKey(unsigned keycode, bool down) {
    XTestFakeDeviceKeyEvent(impl_->display, impl_->keyboard, keycode, down ? 1 : 0, nullptr, 0, 0);
    XSync(impl_->display, 0);
}

void X11Input::userTap(unsigned keycode) {
    userKey(keycode, true);
    userKey(keycode, false);
}

void X11Input::userClick(unsigned button) {
    XTestFakeDeviceButtonEvent(impl_->display, impl_->mouse, button, 1, nullptr, 0, 0);
    XTestFakeDeviceButtonEvent(impl_->display, impl_->mouse, button, 0, nullptr, 0, 0);
    XSync(impl_->display, 0);
}

void X11Input::injectedKey(unsigned keycode, bool down) {
    XTestFakeKeyEvent(impl_->display, keycode, down ? 1 : 0, 0);
    XSync(impl_->display, 0);
}

unsigned X11Input::mapSpareKeycode(unsigned long keysym) {
    int minCode = 0, maxCode = 0, perCode = 0;
    XDisplayKeycodes(impl_->display, &minCode, &maxCode);
    KeySym* map = XGetKeyboardMapping(impl_->display, static_cast<KeyCode>(minCode),
                                      maxCode - minCode + 1, &perCode);
    unsigned spare = 0;
    for (int code = maxCode; code >= minCode && spare == 0; --code) {
        bool empty = true;
        for (int k = 0; k < perCode; ++k)
            empty = empty && map[(code - minCode) * perCode + k] == NoSymbol;
        if (empty) spare = static_cast<unsigned>(code);
    }
    XFree(map);
    if (spare == 0) return 0;
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(impl_->display, static_cast<int>(spare), 2, syms, 1);
    XSync(impl_->display, 0);
    return spare;
}

void X11Input::setKeysym(unsigned keycode, unsigned long keysym) {
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(impl_->display, static_cast<int>(keycode), 2, syms, 1);
    XSync(impl_->display, 0);
}

unsigned long X11Input::keysymAt(unsigned keycode) {
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(impl_->display, static_cast<KeyCode>(keycode), 1, &perCode);
    const unsigned long first = syms && perCode > 0 ? syms[0] : 0;
    if (syms) XFree(syms);
    return first;
}

void X11Input::injectedTap(unsigned keycode) {
    XTestFakeKeyEvent(impl_->display, keycode, 1, 0);
    XTestFakeKeyEvent(impl_->display, keycode, 0, 0);
    XSync(impl_->display, 0);
}

void X11Input::movePointer(int x, int y) {
    XTestFakeMotionEvent(impl_->display, -1, x, y, 0);
    XSync(impl_->display, 0);
}

void X11Input::setRepeatRate(unsigned delayMs, unsigned intervalMs) {
    XkbSetAutoRepeatRate(impl_->display, XkbUseCoreKbd, delayMs, intervalMs);
    XSync(impl_->display, 0);
}

bool X11Input::waitForFocus(std::uint32_t window, double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(impl_->display, &focused, &revert);
        // Walk up from the focus: a toolkit may focus a child of its top-level window.
        for (Window w = focused; w > 1;) {
            if (w == window) return true;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(impl_->display, w, &root, &parent, &children, &n)) break;
            if (children) XFree(children);
            if (parent == root) break;
            w = parent;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void X11Input::focus(std::uint32_t window) {
    XSetInputFocus(impl_->display, window, RevertToParent, CurrentTime);
    XSync(impl_->display, 0);
}

void X11Input::sync() {
    XSync(impl_->display, 0);
}

}  // namespace testsupport
