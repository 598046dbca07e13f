#include "platform/x11/X11KeyMonitor.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xcb's XKB header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>

#include "base/Log.h"

namespace platform::x11 {

namespace {

// Modifier, lock and group-switch keys: they change the state and are never key-downs.
bool isModifierKeysym(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
           sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock;
}

// Keys that neither type nor edit on their own: function keys, Home/End/Page keys, Insert, Help,
// forward Delete and their kin.
bool isFunctionKeysym(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F35) || sym == XKB_KEY_Home || sym == XKB_KEY_End ||
           sym == XKB_KEY_Prior || sym == XKB_KEY_Next || sym == XKB_KEY_Begin ||
           (sym >= XKB_KEY_Select && sym <= XKB_KEY_Break) || sym == XKB_KEY_Delete ||
           (sym >= XKB_KEY_KP_Home && sym <= XKB_KEY_KP_Delete && sym != XKB_KEY_KP_Left &&
            sym != XKB_KEY_KP_Up && sym != XKB_KEY_KP_Right && sym != XKB_KEY_KP_Down);
}

std::optional<Key> namedKey(xkb_keysym_t sym) {
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<Key>(sym - XKB_KEY_a);
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<Key>(sym - XKB_KEY_A);
    if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9)
        return static_cast<Key>(static_cast<unsigned>(Key::digit0) + (sym - XKB_KEY_0));
    switch (sym) {
        case XKB_KEY_Return:
            return Key::returnKey;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab:
            return Key::tab;
        case XKB_KEY_space:
            return Key::space;
        case XKB_KEY_KP_Enter:
            return Key::keypadEnter;
        case XKB_KEY_BackSpace:
            return Key::deleteKey;
        case XKB_KEY_Delete:
            return Key::forwardDelete;
        case XKB_KEY_Escape:
            return Key::escape;
        case XKB_KEY_Left:
            return Key::leftArrow;
        case XKB_KEY_Right:
            return Key::rightArrow;
        case XKB_KEY_Down:
            return Key::downArrow;
        case XKB_KEY_Up:
            return Key::upArrow;
        case XKB_KEY_Insert:
            return Key::insert;
        default:
            return std::nullopt;
    }
}

const char* composeLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "C";
}

}  // namespace

struct X11KeyMonitor::Impl {
    std::string displayName;
    Handler handler;
    std::shared_ptr<SentKeys> sentKeys;
    std::shared_ptr<SentKeys::Reader> ownKeys;  // while running

    xcb_connection_t* conn = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QObject> context;
    std::uint8_t xiOpcode = 0;
    std::uint8_t xkbEventBase = 0;
    std::int32_t keyboardId = -1;
    std::set<std::uint16_t> syntheticDevices;  // XTest's virtual devices
    std::set<std::uint32_t> down;              // reported keys held now

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* compose = nullptr;
    Modifiers reported = 0;  // the modifiers of the last modifier change we reported
    // The server announced a new key map; it is read before the next key is handled. The key
    // sender changes the map for many typed characters in a row, and one read covers them all.
    bool mapChanged = false;

    // The server's auto-repeat. Raw events carry none of its repeats, so they are counted from
    // its settings: the key it repeats is the last repeating key that went down, from `delay`
    // ms after the press, every `interval` ms, until that key goes up or another repeating key
    // goes down. The settings are read at start and again after the server announces a change.
    struct RepeatControls {
        bool enabled = false;
        std::uint16_t delay = 0;
        std::uint16_t interval = 0;
        std::array<std::uint8_t, 32> perKey{};
        bool repeats(xkb_keycode_t keycode) const {
            return enabled && keycode < 256 && (perKey[keycode / 8] & (1u << (keycode % 8)));
        }
    };
    RepeatControls repeat;
    bool controlsChanged = false;
    struct Repeating {
        xkb_keycode_t keycode = 0;
        xcb_timestamp_t since = 0;  // server time of the press
        KeyMonitorEvent event;      // the press, as reported
        bool dropped = false;       // typed into one of our windows
    };
    std::optional<Repeating> repeating;

    ~Impl() { close(); }

    bool open() {
        conn = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
        if (xcb_connection_has_error(conn)) return fail("cannot connect to the display");

        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(conn, &xcb_input_id);
        if (!xi || !xi->present) return fail("the display has no XInput extension");
        xiOpcode = xi->major_opcode;
        xcb_input_xi_query_version_reply_t* version =
            xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 2), nullptr);
        const bool xi2 = version && (version->major_version > 2 ||
                                     (version->major_version == 2 && version->minor_version >= 1));
        std::free(version);
        if (!xi2) return fail("the display has no XInput 2.1 raw events");
        // Before events are selected: every key of ours the monitor can see is noted.
        if (sentKeys) ownKeys = sentKeys->reader();

        if (!xkb_x11_setup_xkb_extension(
                conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEventBase, nullptr))
            return fail("the display has no XKB extension");
        keyboardId = xkb_x11_get_core_keyboard_device_id(conn);
        xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!xkb || !loadKeymap()) return fail("cannot read the key map");
        composeTable =
            xkb_compose_table_new_from_locale(xkb, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (composeTable) compose = xkb_compose_state_new(composeTable, XKB_COMPOSE_STATE_NO_FLAGS);

        // Key map changes, so characters follow a layout switch made in the settings.
        const std::uint16_t mapParts =
            XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
            XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
            XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        // Control changes, so repeats follow the keyboard settings.
        const std::uint16_t selected = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                       XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                       XCB_XKB_EVENT_TYPE_CONTROLS_NOTIFY;
        xcb_xkb_select_events(conn, static_cast<xcb_xkb_device_spec_t>(keyboardId), selected, 0,
                              selected, mapParts, mapParts, nullptr);
        loadRepeatControls();

        refreshDevices();
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{};
        selection.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        selection.head.mask_len = 1;
        selection.mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                         XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } hierarchy{};
        hierarchy.head.deviceid = XCB_INPUT_DEVICE_ALL;
        hierarchy.head.mask_len = 1;
        hierarchy.mask = XCB_INPUT_XI_EVENT_MASK_HIERARCHY;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
        xcb_input_xi_select_events(conn, root, 1, &selection.head);
        xcb_input_xi_select_events(conn, root, 1, &hierarchy.head);
        std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));

        context = std::make_unique<QObject>();
        notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, context.get(),
                         [this] { drain(); });
        // Events read during setup wait in xcb's queue, where the notifier does not see them.
        QMetaObject::invokeMethod(
            context.get(), [this] { drain(); }, Qt::QueuedConnection);
        return true;
    }

    bool fail(const char* why) {
        base::logf("key monitor: {}; typed keys are not watched", why);
        close();
        return false;
    }

    void close() {
        mapChanged = false;
        controlsChanged = false;
        repeating.reset();
        // close() may run inside the notifier's own signal (a handler that stops the monitor):
        // the context goes at once, which drops its connections and queued drains; the notifier
        // is disabled now and deleted from the event loop.
        context.reset();
        if (notifier) {
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
        if (compose) xkb_compose_state_unref(compose);
        if (composeTable) xkb_compose_table_unref(composeTable);
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        if (xkb) xkb_context_unref(xkb);
        compose = nullptr;
        composeTable = nullptr;
        state = nullptr;
        keymap = nullptr;
        xkb = nullptr;
        if (conn) xcb_disconnect(conn);
        conn = nullptr;
        down.clear();
        syntheticDevices.clear();
        ownKeys.reset();
    }

    bool loadKeymap() {
        xkb_keymap* newMap =
            xkb_x11_keymap_new_from_device(xkb, conn, keyboardId, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!newMap) return false;
        xkb_state* newState = nullptr;
        if (state) {
            // A new map, same keyboard: carry our own state over rather than take the server's,
            // which also holds synthetic presses. The locks are copied; the held keys are
            // pressed again, so that their later releases clear what they set.
            newState = xkb_state_new(newMap);
            if (newState) {
                xkb_state_update_mask(newState, 0, 0,
                                      xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED), 0, 0,
                                      xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_LOCKED));
                for (std::uint32_t keycode : down)
                    xkb_state_update_key(newState, keycode, XKB_KEY_DOWN);
            }
        } else {
            // The server's state, locks and active layout included; from here on our own
            // presses and releases keep it.
            newState = xkb_x11_state_new_from_device(newMap, conn, keyboardId);
            down.clear();
        }
        if (!newState) {
            xkb_keymap_unref(newMap);
            return false;
        }
        if (state) xkb_state_unref(state);
        if (keymap) xkb_keymap_unref(keymap);
        keymap = newMap;
        state = newState;
        reported = modifiers();
        mapChanged = false;
        return true;
    }

    void loadRepeatControls() {
        controlsChanged = false;
        repeat = {};
        xcb_xkb_get_controls_reply_t* reply = xcb_xkb_get_controls_reply(
            conn, xcb_xkb_get_controls(conn, static_cast<xcb_xkb_device_spec_t>(keyboardId)),
            nullptr);
        if (!reply) return;
        repeat.enabled = (reply->enabledControls & XCB_XKB_BOOL_CTRL_REPEAT_KEYS) != 0;
        repeat.delay = reply->repeatDelay;
        repeat.interval = std::max<std::uint16_t>(reply->repeatInterval, 1);
        std::copy(std::begin(reply->perKeyRepeat), std::end(reply->perKeyRepeat),
                  repeat.perKey.begin());
        std::free(reply);
    }

    // The repeats the server made of the repeating key up to `now` (when it ended), each
    // reported as a key-down like its press.
    void endRepeat(xcb_timestamp_t now) {
        if (!repeating) return;
        const Repeating ended = std::move(*repeating);
        repeating.reset();
        const std::uint32_t held = now - ended.since;  // server time wraps: unsigned
        if (ended.dropped || held < repeat.delay || held > 3'600'000) return;
        const std::uint32_t count =
            std::min<std::uint32_t>(1 + (held - repeat.delay) / repeat.interval, 10'000);
        KeyMonitorEvent event = ended.event;
        event.isRepeat = true;
        for (std::uint32_t i = 0; i < count && conn; ++i) deliver(event);
    }

    void refreshDevices() {
        syntheticDevices.clear();
        xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
            conn, xcb_input_xi_query_device(conn, XCB_INPUT_DEVICE_ALL), nullptr);
        if (!reply) return;
        for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem;
             xcb_input_xi_device_info_next(&it)) {
            const std::string name(
                xcb_input_xi_device_info_name(it.data),
                static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)));
            if (name.find("XTEST") != std::string::npos) syntheticDevices.insert(it.data->deviceid);
        }
        std::free(reply);
    }

    Modifiers modifiers() const {
        if (!state) return 0;
        const auto held =
            static_cast<xkb_state_component>(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED);
        auto active = [&](const char* name, xkb_state_component component) {
            return xkb_state_mod_name_is_active(state, name, component) > 0;
        };
        Modifiers result = 0;
        if (active(XKB_MOD_NAME_SHIFT, held)) result |= kShift;
        if (active(XKB_MOD_NAME_CTRL, held)) result |= kControl;
        if (active(XKB_MOD_NAME_ALT, held)) result |= kAlt;
        if (active(XKB_MOD_NAME_LOGO, held)) result |= kSuper;
        if (active(XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED)) result |= kCapsLock;
        return result;
    }

    // Whether the keyboard focus is one of this process's windows.
    bool ownWindowHasFocus() {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
        if (!reply) return false;
        const xcb_window_t focus = reply->focus;
        std::free(reply);
        if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return false;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->handle() && window->winId() == focus) return true;
        }
        return false;
    }

    void deliver(const KeyMonitorEvent& event) {
        if (Handler run = handler) run(event);
    }

    std::optional<Key> keyOf(xkb_keycode_t keycode) const {
        const xkb_layout_index_t active = xkb_state_key_get_layout(state, keycode);
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, active, 0, &syms) == 1) {
            if (auto key = namedKey(syms[0])) return key;
        }
        // A layout of another script: the key's letter on the first layout that has one, as
        // toolkits match shortcuts.
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            if (layout == active) continue;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms) == 1) {
                if (auto key = namedKey(syms[0]); key && *key <= Key::digit9) return key;
            }
        }
        return std::nullopt;
    }

    void onKey(xkb_keycode_t keycode, bool pressed, bool repeatFlag, xcb_timestamp_t time) {
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, keycode);
        if (isModifierKeysym(sym)) {
            if (pressed && !down.insert(keycode).second) return;  // a held modifier repeats
            if (!pressed) down.erase(keycode);
            xkb_state_update_key(state, keycode, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
            const Modifiers now = modifiers();
            if (now == reported) return;
            reported = now;
            if (ownWindowHasFocus()) return;
            KeyMonitorEvent event;
            event.type = KeyMonitorEvent::Type::modifiersChanged;
            event.modifiers = now;
            deliver(event);
            return;
        }
        if (!pressed) {
            down.erase(keycode);
            xkb_state_update_key(state, keycode, XKB_KEY_UP);
            if (repeating && repeating->keycode == keycode) endRepeat(time);
            return;
        }
        const bool isRepeat = !down.insert(keycode).second || repeatFlag;
        // A new press of a repeating key takes the server's repeat over from the last one.
        if (!isRepeat && repeat.repeats(keycode)) {
            endRepeat(time);
            if (!conn) return;  // the handler stopped the monitor
        }
        KeyMonitorEvent event;
        event.type = KeyMonitorEvent::Type::keyDown;
        event.modifiers = modifiers();
        event.key = keyOf(keycode);
        event.functionKey = isFunctionKeysym(sym);
        event.isRepeat = isRepeat;
        event.characters = characters(keycode, sym);
        if (!isRepeat) xkb_state_update_key(state, keycode, XKB_KEY_DOWN);
        const bool dropped = ownWindowHasFocus();
        if (!isRepeat && repeat.repeats(keycode))
            repeating = Repeating{keycode, time, event, dropped};
        if (dropped) return;
        deliver(event);
    }

    std::string characters(xkb_keycode_t keycode, xkb_keysym_t sym) {
        char buffer[64] = {};
        if (compose && xkb_compose_state_feed(compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
            switch (xkb_compose_state_get_status(compose)) {
                case XKB_COMPOSE_COMPOSING:
                    return {};
                case XKB_COMPOSE_COMPOSED:
                    xkb_compose_state_get_utf8(compose, buffer, sizeof buffer);
                    xkb_compose_state_reset(compose);
                    return buffer;
                case XKB_COMPOSE_CANCELLED:
                    xkb_compose_state_reset(compose);
                    return {};
                case XKB_COMPOSE_NOTHING:
                    break;
            }
        }
        xkb_state_key_get_utf8(state, keycode, buffer, sizeof buffer);
        return buffer;
    }

    void drain() {
        if (!conn) return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            handle(event);
            std::free(event);
            if (!conn) return;  // the handler stopped the monitor
        }
        if (xcb_connection_has_error(conn)) {
            base::log("key monitor: the display connection broke; typed keys are not watched");
            close();
        }
    }

    void handle(xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == xkbEventBase) {
            const std::uint8_t xkbType = reinterpret_cast<const std::uint8_t*>(event)[1];
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY)
                mapChanged = true;
            if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_CONTROLS_NOTIFY)
                controlsChanged = true;
            return;
        }
        if (type != XCB_GE_GENERIC) return;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != xiOpcode) return;
        switch (generic->event_type) {
            case XCB_INPUT_HIERARCHY:
                refreshDevices();
                return;
            case XCB_INPUT_RAW_KEY_PRESS:
            case XCB_INPUT_RAW_KEY_RELEASE: {
                const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
                const bool press = generic->event_type == XCB_INPUT_RAW_KEY_PRESS;
                if (ownKeys && syntheticDevices.count(raw->sourceid) &&
                    ownKeys->consume(static_cast<std::uint8_t>(raw->detail), press))
                    return;
                if (mapChanged) loadKeymap();
                if (controlsChanged) loadRepeatControls();
                onKey(raw->detail, press, (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0,
                      raw->time);
                return;
            }
            case XCB_INPUT_RAW_BUTTON_PRESS: {
                const auto* raw =
                    reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
                KeyMonitorEvent press;
                press.type = KeyMonitorEvent::Type::mousePress;
                press.button = static_cast<int>(raw->detail);
                press.modifiers = modifiers();
                deliver(press);
                return;
            }
            default:
                return;
        }
    }
};

X11KeyMonitor::X11KeyMonitor(std::string displayName, std::shared_ptr<SentKeys> sentKeys)
    : impl_(std::make_unique<Impl>()) {
    impl_->displayName = std::move(displayName);
    impl_->sentKeys = std::move(sentKeys);
}

X11KeyMonitor::~X11KeyMonitor() = default;

void X11KeyMonitor::setHandler(Handler handler) {
    impl_->handler = std::move(handler);
}

bool X11KeyMonitor::start() {
    if (impl_->conn) return true;
    return impl_->open();
}

void X11KeyMonitor::stop() {
    impl_->close();
}

bool X11KeyMonitor::isRunning() const {
    return impl_->conn != nullptr;
}

}  // namespace platform::x11
