#include "app/kit/X11Support.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace kit::x11 {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* native =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native) return nullptr;
    xcb_connection_t* c = native->connection();
    if (!c || xcb_connection_has_error(c)) return nullptr;
    return c;
}

xcb_screen_t* defaultScreen(xcb_connection_t* c) {
    // Qt opens the display named by DISPLAY; its screen number is the default screen.
    int screenNumber = 0;
    if (const char* d = std::getenv("DISPLAY")) {
        if (const char* dot = std::strrchr(d, '.'); dot && std::strchr(d, ':') < dot) {
            screenNumber = std::atoi(dot + 1);
        }
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber) return it.data;
    }
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name, bool onlyIfExists = false) {
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    if (!r) return XCB_ATOM_NONE;
    return r->atom;
}

std::string atomName(xcb_connection_t* c, xcb_atom_t a) {
    Reply<xcb_get_atom_name_reply_t> r(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    if (!r) return {};
    return std::string(xcb_get_atom_name_name(r.get()),
                       static_cast<size_t>(xcb_get_atom_name_name_length(r.get())));
}

std::optional<std::vector<uint32_t>> property32(xcb_connection_t* c, xcb_window_t w,
                                                xcb_atom_t prop, xcb_atom_t type) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), nullptr));
    if (!r || r->format != 32 || r->type == XCB_ATOM_NONE) return std::nullopt;
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / 4;
    return std::vector<uint32_t>(data, data + n);
}

void sendRootMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                     uint32_t d0, uint32_t d1, uint32_t d2) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1;
    ev.data.data32[2] = d2;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

// Whether `window` still exists on the server.
bool windowExists(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) return false;
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return r != nullptr;
}

}  // namespace

bool available() {
    return connection() != nullptr;
}

bool compositorRunning() {
    xcb_connection_t* c = connection();
    if (!c) return false;
    int screenNumber = 0;
    xcb_screen_t* screen = defaultScreen(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (it.data == screen) screenNumber = i;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
    const xcb_atom_t sel = atom(c, name.c_str());
    if (sel == XCB_ATOM_NONE) return false;
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, sel), nullptr));
    return r && r->owner != XCB_WINDOW_NONE;
}

bool windowManagerRunning() {
    xcb_connection_t* c = connection();
    if (!c) return false;
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const auto v = property32(c, defaultScreen(c)->root, check, XCB_ATOM_WINDOW);
    return v && !v->empty() && (*v)[0] != 0 && windowExists((*v)[0]);
}

void setFloatingPanelProperties(WindowId window, WindowType type) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) return;
    // Qt writes _NET_WM_STATE itself when it maps the window, adding its own states to those
    // already present; so the states set here survive the show.
    const xcb_atom_t states[] = {
        atom(c, "_NET_WM_STATE_STICKY"),
        atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
        atom(c, "_NET_WM_STATE_SKIP_PAGER"),
        atom(c, "_NET_WM_STATE_ABOVE"),
    };
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                        32, sizeof states / sizeof states[0], states);
    const uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    const char* typeName = type == WindowType::PopupMenu      ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                           : type == WindowType::Notification ? "_NET_WM_WINDOW_TYPE_NOTIFICATION"
                                                              : "_NET_WM_WINDOW_TYPE_UTILITY";
    const xcb_atom_t types[] = {atom(c, typeName)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, types);
    xcb_flush(c);
}

bool activateOwnWindow(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || !windowExists(window)) return false;
    xcb_screen_t* screen = defaultScreen(c);
    if (windowManagerRunning()) {
        // Source indication 2 (pager): the request comes on the user's behalf, so window
        // managers with focus-stealing prevention honour it. Timestamp 0: current time.
        sendRootMessage(c, screen->root, window, atom(c, "_NET_ACTIVE_WINDOW"), 2, XCB_CURRENT_TIME,
                        0);
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return true;
}

std::optional<WindowFrame> windowFrame(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c || window == 0) return std::nullopt;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry) return std::nullopt;
    WindowFrame frame{0, 0, geometry->width, geometry->height};
    const xcb_window_t root = geometry->root;
    free(geometry);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!at) return std::nullopt;
    frame.x = at->dst_x;
    frame.y = at->dst_y;
    free(at);
    return frame;
}

std::vector<std::string> netWmState(WindowId window) {
    std::vector<std::string> out;
    xcb_connection_t* c = connection();
    if (!c) return out;
    if (auto v = property32(c, window, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM)) {
        for (uint32_t a : *v) out.push_back(atomName(c, a));
    }
    return out;
}

std::optional<std::uint32_t> netWmDesktop(WindowId window) {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    auto v = property32(c, window, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    if (!v || v->empty()) return std::nullopt;
    return (*v)[0];
}

}  // namespace kit::x11
