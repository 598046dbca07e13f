#include "platform/x11/X11HotKeyBackend.h"

#include <xcb/xcb.h>
// xcb's XKB header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cstdlib>
#include <set>
#include <vector>

#include "base/Log.h"
#include "platform/x11/CoreKeyMap.h"

namespace platform::x11 {

namespace {

using namespace detail;

constexpr std::uint8_t kBadAccess = 10;
constexpr xcb_keysym_t kNumLock = 0xff7f;

// What the server reports when a grab fails for a reason other than another client's grab and
// no error code applies (no connection, a key the keyboard lacks).
constexpr int kNoDisplayError = -1;
constexpr int kNoSuchKeyError = -2;

}  // namespace

struct X11HotKeyBackend::Impl {
    struct Grab {
        xcb_keycode_t keycode;
        std::uint16_t modifiers;  // without the lock bits
        HotKeyId id;
        KeyCombo combo;
    };

    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    KeyMap map;
    std::uint16_t numLockMask = 0x10;  // Mod2, unless the modifier map says otherwise
    std::uint16_t altMask = 0x08;      // Mod1
    std::uint16_t superMask = 0x40;    // Mod4
    std::unique_ptr<QSocketNotifier> notifier;
    // A context object for the queued drains, so none runs after destruction.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    PressHandler handler;
    std::vector<Grab> grabs;
    std::set<xcb_keycode_t> held;  // grabbed keys down now, to drop their repeats
    std::uint64_t nextRef = 1;

    explicit Impl(const std::string& displayName) {
        int screenNumber = 0;
        conn = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            conn = nullptr;
            base::log("hot keys: cannot connect to the display");
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        root = screens.data->root;
        map = KeyMap::load(conn);
        if (std::uint16_t mask = map.modifierMaskOf(kNumLock)) numLockMask = mask;
        if (std::uint16_t mask = map.modifierMaskOf(kAltL)) altMask = mask;
        if (std::uint16_t mask = map.modifierMaskOf(kSuperL)) superMask = mask;

        // Detectable auto-repeat: a held key sends press, press, ..., release instead of
        // release/press pairs, so a repeat is simply a press of a key that is already down.
        xcb_xkb_use_extension_reply_t* xkb =
            xcb_xkb_use_extension_reply(conn, xcb_xkb_use_extension(conn, 1, 0), nullptr);
        if (xkb && xkb->supported) {
            const std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
            std::free(xcb_xkb_per_client_flags_reply(
                conn, xcb_xkb_per_client_flags(conn, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
                nullptr));
        }
        std::free(xkb);

        notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, context.get(),
                         [this] { drain(); });
    }

    ~Impl() {
        notifier.reset();
        context.reset();
        if (conn) xcb_disconnect(conn);
    }

    std::uint16_t maskOf(Modifiers modifiers) const {
        std::uint16_t mask = 0;
        if (modifiers & kShift) mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & kControl) mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & kAlt) mask |= altMask;
        if (modifiers & kSuper) mask |= superMask;
        return mask;
    }

    std::vector<std::uint16_t> lockVariants(std::uint16_t mask) const {
        return {mask, static_cast<std::uint16_t>(mask | XCB_MOD_MASK_LOCK),
                static_cast<std::uint16_t>(mask | numLockMask),
                static_cast<std::uint16_t>(mask | XCB_MOD_MASK_LOCK | numLockMask)};
    }

    HotKeyRegistration claim(KeyCombo combo, HotKeyId id) {
        if (!conn) return {HotKeyStatus::failed, kNoDisplayError, 0};
        for (const Grab& grab : grabs) {
            if (grab.combo == combo) return {HotKeyStatus::alreadyTaken, kBadAccess, 0};
        }
        const std::optional<xcb_keycode_t> keycode = map.find(keysymOf(combo.key));
        if (!keycode) return {HotKeyStatus::failed, kNoSuchKeyError, 0};
        const std::uint16_t mask = maskOf(combo.modifiers);

        std::vector<xcb_void_cookie_t> cookies;
        const std::vector<std::uint16_t> variants = lockVariants(mask);
        for (std::uint16_t variant : variants) {
            cookies.push_back(xcb_grab_key_checked(conn, 1, root, variant, *keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
        int error = 0;
        std::vector<std::uint16_t> made;
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            if (xcb_generic_error_t* e = xcb_request_check(conn, cookies[i])) {
                if (error == 0 || e->error_code == kBadAccess) error = e->error_code;
                std::free(e);
            } else {
                made.push_back(variants[i]);
            }
        }
        // The checks may have read events off the socket, where the notifier no longer sees
        // them: look at the queue from the event loop.
        QMetaObject::invokeMethod(
            context.get(), [this] { drain(); }, Qt::QueuedConnection);
        if (error != 0) {
            for (std::uint16_t variant : made) xcb_ungrab_key(conn, *keycode, root, variant);
            xcb_flush(conn);
            return {error == kBadAccess ? HotKeyStatus::alreadyTaken : HotKeyStatus::failed, error,
                    0};
        }
        grabs.push_back({*keycode, mask, id, combo});
        return {HotKeyStatus::ok, 0, nextRef++};
    }

    void drain() {
        if (!conn) return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
                onPress(press->detail, press->state);
            } else if (type == XCB_KEY_RELEASE) {
                held.erase(reinterpret_cast<const xcb_key_release_event_t*>(event)->detail);
            }
            std::free(event);
        }
        if (notifier && xcb_connection_has_error(conn)) {
            base::log("hot keys: the display connection broke; hot keys are off");
            // We may be inside the notifier's signal: disable it and let the event loop delete it.
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
    }

    void onPress(xcb_keycode_t keycode, std::uint16_t state) {
        if (!held.insert(keycode).second) return;  // auto-repeat of a held key
        const auto mask =
            static_cast<std::uint16_t>(state & ~(XCB_MOD_MASK_LOCK | numLockMask) & 0xff);
        for (const Grab& grab : grabs) {
            if (grab.keycode == keycode && grab.modifiers == mask) {
                // A copy: the handler may replace itself.
                if (PressHandler run = handler) run(grab.id);
                return;
            }
        }
    }
};

X11HotKeyBackend::X11HotKeyBackend(const std::string& displayName)
    : impl_(std::make_unique<Impl>(displayName)) {}

X11HotKeyBackend::~X11HotKeyBackend() = default;

void X11HotKeyBackend::setPressHandler(PressHandler handler) {
    impl_->handler = std::move(handler);
}

HotKeyRegistration X11HotKeyBackend::registerHotKey(KeyCombo combo, HotKeyId id) {
    return impl_->claim(combo, id);
}

}  // namespace platform::x11
