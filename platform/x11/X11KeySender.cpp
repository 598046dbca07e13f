#include "platform/x11/X11KeySender.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/Log.h"
#include "platform/x11/CoreKeyMap.h"

namespace platform::x11 {

namespace {

using namespace detail;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// X core protocol event codes for XTest's FakeInput.
constexpr std::uint8_t kKeyPress = 2;
constexpr std::uint8_t kKeyRelease = 3;

using Clock = std::chrono::steady_clock;

// The pace of typed characters; faster, some clients drop or reorder keys.
constexpr microseconds kPerCharacter{3000};
// A lent keycode gets another keysym only this long after its last press: a client reads the
// map when it handles the change notice, and must still find the old keysym for keys it has not
// handled yet.
constexpr milliseconds kReuseAfter{250};
// Lent keycodes go back to empty once the sender has been idle this long.
constexpr milliseconds kRestoreAfterIdle{1000};

// The keysym that types one code point: Latin-1 keysyms equal their code point, everything else
// lives in the Unicode keysym range.
xcb_keysym_t keysymOfCodePoint(char32_t cp) {
    if ((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff)) return cp;
    return 0x01000000u | cp;
}

// Decodes UTF-8; malformed bytes are skipped.
std::vector<char32_t> codePoints(std::string_view text) {
    std::vector<char32_t> result;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xe  ? 3
                     : (lead >> 3) == 0x1e ? 4
                                           : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0x7f >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xc0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3f);
        }
        if (!valid) {
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        const bool overlong = (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) ||
                              (length == 4 && cp < 0x10000);
        if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) continue;
        result.push_back(cp);
    }
    return result;
}

}  // namespace

struct X11KeySender::Impl {
    struct Queued {
        KeyScript script;
        Completion completion;
    };
    // A spare keycode and the keysym it is lent to (none while free).
    struct Lent {
        xcb_keycode_t code;
        xcb_keysym_t keysym = kNoSymbol;
        Clock::time_point lastUse{};
    };

    xcb_connection_t* conn = nullptr;
    bool trusted = false;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    bool stopping = false;
    std::thread worker;

    KeyMap map;
    std::vector<Lent> pool;  // empty until text needs it; emptied when the map is put back

    explicit Impl(const std::string& displayName) {
        conn = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
        if (xcb_connection_has_error(conn)) {
            base::log("key sender: cannot connect to the display; synthetic keys are off");
            return;
        }
        xcb_test_get_version_reply_t* version =
            xcb_test_get_version_reply(conn, xcb_test_get_version(conn, 2, 2), nullptr);
        trusted = version != nullptr;
        std::free(version);
        if (!trusted) base::log("key sender: the display has no XTest; synthetic keys are off");
        worker = std::thread([this] { loop(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            queue.clear();
        }
        wake.notify_all();
        if (worker.joinable()) worker.join();
        if (conn) xcb_disconnect(conn);
    }

    void loop() {
        for (;;) {
            Queued next;
            {
                std::unique_lock lock(mutex);
                const auto ready = [&] { return stopping || !queue.empty(); };
                if (lentAny()) {
                    // Put the key map back once the sender has been idle for a while: a client
                    // that is slow to read the map must still find our keysyms there.
                    if (!wake.wait_for(lock, kRestoreAfterIdle, ready)) {
                        lock.unlock();
                        restoreMap();
                        continue;
                    }
                } else {
                    wake.wait(lock, ready);
                }
                if (stopping) {
                    lock.unlock();
                    restoreMap();
                    return;
                }
                next = std::move(queue.front());
                queue.pop_front();
            }
            if (trusted && !xcb_connection_has_error(conn)) {
                map = KeyMap::load(conn);
                forgetReplacedLoans();
                for (const KeyStep& step : next.script) run(step);
            }
            if (next.completion) next.completion();
        }
    }

    void run(const KeyStep& step) {
        switch (step.kind) {
            case KeyStep::Kind::pause:
                std::this_thread::sleep_for(step.duration);
                return;
            case KeyStep::Kind::press:
                releaseHeldModifiers();
                press(step.combo);
                return;
            case KeyStep::Kind::text:
                releaseHeldModifiers();
                type(step.text);
                return;
        }
    }

    void fake(std::uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(conn, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // A round trip: when it returns, the server has handled every request sent before it.
    void sync() { std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }

    // XTest events merge with the state of the real keyboard: a Ctrl the user still holds from
    // the hot key would turn our text into shortcuts. Caps Lock is a lock, not a held key.
    void releaseHeldModifiers() {
        xcb_query_keymap_reply_t* keys =
            xcb_query_keymap_reply(conn, xcb_query_keymap(conn), nullptr);
        if (!keys) return;
        bool released = false;
        for (std::size_t modifier = 0; modifier < map.modifierCodes.size(); ++modifier) {
            if (modifier == 1) continue;  // Lock
            for (xcb_keycode_t code : map.modifierCodes[modifier]) {
                if (keys->keys[code / 8] & (1u << (code % 8))) {
                    fake(kKeyRelease, code);
                    released = true;
                }
            }
        }
        std::free(keys);
        if (released) sync();
    }

    std::optional<xcb_keycode_t> modifierCode(Modifiers modifier) {
        switch (modifier) {
            case kShift:
                return ownKey(kShiftL);
            case kControl:
                return ownKey(kControlL);
            case kAlt:
                return ownKey(kAltL);
            case kSuper: {
                if (auto code = ownKey(kSuperL)) return code;
                if (auto code = ownKey(kSuperR)) return code;
                // Mod4 is where desktops put Super.
                if (map.modifierCodes.size() > 6 && !map.modifierCodes[6].empty())
                    return map.modifierCodes[6].front();
                return std::nullopt;
            }
            default:
                return std::nullopt;
        }
    }

    // The layout's own key for a keysym (never one of the keycodes we lent out).
    std::optional<xcb_keycode_t> ownKey(xcb_keysym_t keysym) const {
        std::optional<xcb_keycode_t> code = map.find(keysym);
        for (const Lent& lent : pool) {
            if (code && lent.code == *code) return std::nullopt;
        }
        return code;
    }

    void press(KeyCombo combo) {
        const xcb_keysym_t keysym = keysymOf(combo.key);
        std::optional<xcb_keycode_t> code = ownKey(keysym);
        if (!code) code = lend(keysym);  // the layout lacks the key
        if (!code) return;
        std::vector<xcb_keycode_t> held;
        for (Modifiers modifier : {kControl, kAlt, kShift, kSuper}) {
            if (!(combo.modifiers & modifier)) continue;
            if (auto modCode = modifierCode(modifier)) {
                fake(kKeyPress, *modCode);
                held.push_back(*modCode);
            }
        }
        fake(kKeyPress, *code);
        fake(kKeyRelease, *code);
        for (auto it = held.rbegin(); it != held.rend(); ++it) fake(kKeyRelease, *it);
        touch(*code);
        sync();
    }

    bool lentAny() const {
        return std::any_of(pool.begin(), pool.end(),
                           [](const Lent& lent) { return lent.keysym != kNoSymbol; });
    }

    void setKeysym(xcb_keycode_t code, xcb_keysym_t keysym) {
        // Every level of every group, so Shift, Caps Lock or another active layout cannot change
        // the character.
        const auto perCode = static_cast<std::size_t>(std::max(map.perCode, 2));
        std::vector<xcb_keysym_t> syms(perCode, keysym);
        xcb_change_keyboard_mapping(conn, 1, code, static_cast<std::uint8_t>(perCode), syms.data());
    }

    void touch(xcb_keycode_t code) {
        for (Lent& lent : pool) {
            if (lent.code == code) lent.lastUse = Clock::now();
        }
    }

    // A keycode that types `keysym`: one already lent to it, else a free spare, else the spare
    // used longest ago, once clients have had time to read the map since its last press.
    std::optional<xcb_keycode_t> lend(xcb_keysym_t keysym) {
        if (pool.empty()) {
            for (xcb_keycode_t code : map.spareCodes()) {
                // Keycode 8 is the lowest the protocol allows; some toolkits drop it.
                if (code > 8) pool.push_back({code});
            }
            if (pool.empty()) {
                base::log(
                    "key sender: the key map has no spare keycode; a character was not typed");
                return std::nullopt;
            }
        }
        for (const Lent& lent : pool) {
            if (lent.keysym == keysym) return lent.code;
        }
        auto victim = std::find_if(pool.begin(), pool.end(),
                                   [](const Lent& lent) { return lent.keysym == kNoSymbol; });
        if (victim == pool.end()) {
            victim = std::min_element(pool.begin(), pool.end(), [](const Lent& a, const Lent& b) {
                return a.lastUse < b.lastUse;
            });
            const auto safe = victim->lastUse + kReuseAfter;
            if (Clock::now() < safe) std::this_thread::sleep_until(safe);
        }
        victim->keysym = keysym;
        setKeysym(victim->code, keysym);
        return victim->code;
    }

    // Another program (a layout switch in the settings) may have replaced the map since we lent
    // keycodes: a keycode that no longer holds what we put there, or a free one that is no
    // longer empty, is not ours to type with or to empty.
    void forgetReplacedLoans() {
        if (pool.empty()) return;
        const std::vector<xcb_keycode_t> spare = map.spareCodes();
        std::erase_if(pool, [&](const Lent& lent) {
            if (lent.keysym == kNoSymbol)
                return std::find(spare.begin(), spare.end(), lent.code) == spare.end();
            return map.perCode == 0 || map.at(lent.code, 0) != lent.keysym;
        });
    }

    void restoreMap() {
        if (!conn || xcb_connection_has_error(conn)) return;
        for (Lent& lent : pool) {
            if (lent.keysym != kNoSymbol) setKeysym(lent.code, kNoSymbol);
        }
        pool.clear();
        sync();
    }

    void type(std::string_view text) {
        const std::vector<char32_t> cps = codePoints(text);
        for (std::size_t i = 0; i < cps.size(); ++i) {
            const char32_t cp = cps[i];
            std::optional<xcb_keycode_t> code;
            if (cp == U'\r' || cp == U'\n') {
                if (cp == U'\n' && i > 0 && cps[i - 1] == U'\r')
                    continue;  // CR LF is one line break
                code = ownKey(kReturn);
            } else if (cp == U'\t') {
                code = ownKey(kTab);
            } else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
                continue;  // control characters type nothing
            } else {
                code = lend(keysymOfCodePoint(cp));
            }
            if (!code) continue;
            fake(kKeyPress, *code);
            fake(kKeyRelease, *code);
            xcb_flush(conn);
            touch(*code);
            std::this_thread::sleep_for(kPerCharacter);
        }
        sync();
    }
};

X11KeySender::X11KeySender(const std::string& displayName)
    : impl_(std::make_unique<Impl>(displayName)) {}

X11KeySender::~X11KeySender() = default;

bool X11KeySender::isTrusted() const {
    return impl_->trusted;
}

void X11KeySender::send(KeyScript script, Completion completion) {
    if (!impl_->worker.joinable()) {
        // No display: nothing can be delivered, but the caller's sequence still ends.
        if (completion) completion();
        return;
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->queue.push_back({std::move(script), std::move(completion)});
    }
    impl_->wake.notify_one();
}

}  // namespace platform::x11
