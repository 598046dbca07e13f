#include "platform/x11/X11KeySender.h"

#include <xcb/xcb.h>
// xcb's XKB header names a field `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <poll.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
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
// After a batch of keycodes got new keysyms and the server has applied it: time for clients that
// translate keys in another process (input methods) to read the new map too.
constexpr milliseconds kSettleAfterLend{10};
// A client reads the whole map again (and compiles it) when it handles a change notice, and
// handles notices and keys in order, possibly well behind us: the map it reads for a press is
// the server's map when it handles the last notice before that press. So a lent keycode gets
// another keysym only once the client has presumably handled everything sent up to the key's
// last press, plus this margin. The estimate of the client's backlog charges each notice and
// each key the time a busy client may take for it.
constexpr milliseconds kReuseAfter{250};
constexpr milliseconds kClientPerNotice{10};
constexpr microseconds kClientPerKey{1000};
// How long a client that answers pings may take to answer one before the time estimate above
// stands in for its answer.
constexpr milliseconds kPingLimit{2000};
// Lent keycodes go back to empty once the sender has been idle this long.
constexpr milliseconds kRestoreAfterIdle{1000};
// How far ahead a lend looks for more characters to lend keycodes to in the same batch.
constexpr std::size_t kLookahead = 64;

// The Lock bit of the XKB modifier state.
constexpr std::uint8_t kLockMask = 1u << 1;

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
        // When the client has presumably handled the last press (or, before the first, the
        // change notice) of this keycode.
        Clock::time_point handledBy{};
    };
    // How one character is typed: a keycode, with Shift or without.
    struct Stroke {
        xcb_keycode_t code = 0;
        bool shift = false;
    };
    // The keyboard state that decides which level of a key a press gives.
    struct State {
        bool known = false;  // false without XKB: every character then types through a lent key
        std::uint8_t baseMods = 0;  // modifiers held down
        std::uint8_t latchedMods = 0;
        std::uint8_t lockedMods = 0;
        std::uint8_t group = 0;
    };

    std::shared_ptr<SentKeys> sent;
    xcb_connection_t* conn = nullptr;
    bool trusted = false;
    bool xkb = false;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    bool stopping = false;
    std::thread worker;

    KeyMap map;
    std::vector<Lent> pool;  // empty until text needs it; emptied when the map is put back
    Clock::time_point lastStroke{};
    // How long reading the keyboard state took last time.
    Clock::duration stateLatency{};
    // When a client will presumably have handled everything sent so far.
    Clock::time_point clientCaughtUp{};

    // Whether the focused client answers pings, found out once a script.
    enum class Pings { unknown, answered, unanswered };
    Pings pings = Pings::unknown;
    // When the latest answered ping was sent: the client had handled every key pressed before.
    std::optional<Clock::time_point> caughtUpAt;
    std::uint32_t pingToken = 0;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t wmProtocols = XCB_NONE;
    xcb_atom_t netWmPing = XCB_NONE;

    Impl(const std::string& displayName, std::shared_ptr<SentKeys> sentKeys)
        : sent(std::move(sentKeys)) {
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
        xcb_xkb_use_extension_reply_t* xkbVersion = xcb_xkb_use_extension_reply(
            conn, xcb_xkb_use_extension(conn, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
            nullptr);
        xkb = xkbVersion && xkbVersion->supported;
        std::free(xkbVersion);
        root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
        wmProtocols = intern("WM_PROTOCOLS");
        netWmPing = intern("_NET_WM_PING");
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

    xcb_atom_t intern(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        std::free(reply);
        return atom;
    }

    // The focused client's window that lists _NET_WM_PING among its protocols (the focus or an
    // ancestor of it), or none.
    xcb_window_t pingableFocus() {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr);
        xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_NONE);
        std::free(focus);
        for (int depth = 0; depth < 16; ++depth) {
            if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == root)
                return XCB_NONE;
            xcb_get_property_reply_t* protocols = xcb_get_property_reply(
                conn, xcb_get_property(conn, 0, window, wmProtocols, XCB_ATOM_ATOM, 0, 64),
                nullptr);
            if (protocols && protocols->type != XCB_NONE) {
                bool pings = false;
                if (protocols->type == XCB_ATOM_ATOM && protocols->format == 32) {
                    const auto* atoms =
                        static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols));
                    const int count = xcb_get_property_value_length(protocols) / 4;
                    pings = std::find(atoms, atoms + count, netWmPing) != atoms + count;
                }
                std::free(protocols);
                return pings ? window : xcb_window_t(XCB_NONE);
            }
            std::free(protocols);
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr);
            if (!tree) return XCB_NONE;
            window = tree->parent;
            std::free(tree);
        }
        return XCB_NONE;
    }

    // Pings the focused client and waits for its answer. A client answers a ping only once it
    // has handled every event queued for it before the ping: the keys we sent, and the map's
    // change notices between them. False when it does not answer pings, or not within the limit.
    bool pingFocusedClient() {
        if (pings == Pings::unanswered || wmProtocols == XCB_NONE || netWmPing == XCB_NONE)
            return false;
        const xcb_window_t target = pingableFocus();
        if (target == XCB_NONE) {
            pings = Pings::unanswered;
            return false;
        }
        // Clients send the answer to the root window, for those that listen to it or to its
        // children (Qt names the one, the window-manager standard the other).
        const std::uint32_t listen =
            XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &listen);
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = target;
        ping.type = wmProtocols;
        ping.data.data32[0] = netWmPing;
        ping.data.data32[1] = ++pingToken;
        ping.data.data32[2] = target;
        xcb_send_event(conn, 0, target, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&ping));
        xcb_flush(conn);
        const Clock::time_point sentAt = Clock::now();
        const Clock::time_point deadline = sentAt + kPingLimit;
        bool answered = false;
        while (!answered && !xcb_connection_has_error(conn)) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    answered = answered || (message->type == wmProtocols &&
                                            message->data.data32[0] == netWmPing &&
                                            message->data.data32[1] == pingToken);
                }
                std::free(event);
            }
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (answered || left <= 0) break;
            pollfd ready{xcb_get_file_descriptor(conn), POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 50)));
        }
        const std::uint32_t quiet = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(conn, root, XCB_CW_EVENT_MASK, &quiet);
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) std::free(event);
        pings = answered ? Pings::answered : Pings::unanswered;
        if (answered) caughtUpAt = sentAt;
        return answered;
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
                        // A client still behind on our keys would read them with the map put
                        // back: it answers the ping once it has caught up.
                        pingFocusedClient();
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
                pings = Pings::unknown;  // the focus may have moved to another program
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
        // Noted before it leaves, so a monitor never sees the key ahead of its note.
        if (sent) sent->note(code, type == kKeyPress);
        xcb_test_fake_input(conn, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        if (type == kKeyPress) clientWork(kClientPerKey);
    }

    void clientWork(Clock::duration cost) {
        clientCaughtUp = std::max(clientCaughtUp, Clock::now()) + cost;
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

    // Caps Lock would turn lent characters into capitals (a client applies it to any key whose
    // levels do not already depend on it), so it is off while text is typed and back on after.
    void setCapsLock(bool on) {
        xcb_xkb_latch_lock_state(conn, XCB_XKB_ID_USE_CORE_KBD, kLockMask, on ? kLockMask : 0, 0, 0,
                                 0, 0, 0);
        sync();
    }

    State readState() {
        State state;
        if (!xkb) return state;
        xcb_xkb_get_state_reply_t* reply = xcb_xkb_get_state_reply(
            conn, xcb_xkb_get_state(conn, XCB_XKB_ID_USE_CORE_KBD), nullptr);
        if (!reply) return state;
        state.known = true;
        state.baseMods = reply->baseMods;
        state.latchedMods = reply->latchedMods;
        state.lockedMods = reply->lockedMods;
        state.group = reply->group;
        std::free(reply);
        return state;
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

    bool isLent(xcb_keycode_t code) const {
        return std::any_of(pool.begin(), pool.end(),
                           [code](const Lent& lent) { return lent.code == code; });
    }

    bool isModifierKey(xcb_keycode_t code) const {
        for (const auto& codes : map.modifierCodes) {
            if (std::find(codes.begin(), codes.end(), code) != codes.end()) return true;
        }
        return false;
    }

    // The layout's own key for a keysym (never one of the keycodes we lent out).
    std::optional<xcb_keycode_t> ownKey(xcb_keysym_t keysym) const {
        std::optional<xcb_keycode_t> code = map.find(keysym);
        if (code && isLent(*code)) return std::nullopt;
        return code;
    }

    // The layout's own key and Shift level for a character, when a press of it gives exactly
    // that character in the current state: no remapping, so nothing for clients to catch up
    // with. Only the first group's two Shift levels are used, and only while nothing else (Caps
    // Lock, a latched modifier, another group) could change the level.
    std::optional<Stroke> directStroke(xcb_keysym_t keysym, const State& state) const {
        if (!state.known || state.group != 0 || state.latchedMods != 0 || map.perCode == 0)
            return std::nullopt;
        const bool locked = ((state.lockedMods | state.baseMods) & kLockMask) != 0;
        for (int column = 0; column < std::min(map.perCode, 2); ++column) {
            for (int c = map.minCode; c <= map.maxCode; ++c) {
                const auto code = static_cast<xcb_keycode_t>(c);
                if (map.at(code, column) != keysym || isLent(code) || isModifierKey(code)) continue;
                const xcb_keysym_t first = map.at(code, 0);
                const xcb_keysym_t second = map.perCode > 1 ? map.at(code, 1) : kNoSymbol;
                // A key whose levels differ may take Caps Lock as a level change.
                const bool twoLevels = second != kNoSymbol && second != first;
                if (locked && twoLevels) continue;
                if (column == 1 && !twoLevels) continue;  // column 0 already gave it
                if (column == 1 && !shiftCode()) continue;
                return Stroke{code, column == 1};
            }
        }
        return std::nullopt;
    }

    std::optional<xcb_keycode_t> shiftCode() const {
        if (auto code = ownKey(kShiftL)) return code;
        if (!map.modifierCodes.empty() && !map.modifierCodes[0].empty())
            return map.modifierCodes[0].front();
        return std::nullopt;
    }

    void press(KeyCombo combo) {
        const xcb_keysym_t keysym = keysymOf(combo.key);
        std::optional<xcb_keycode_t> code = ownKey(keysym);
        if (!code) code = lend({keysym});  // the layout lacks the key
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
        clientWork(kClientPerNotice);
    }

    void touch(xcb_keycode_t code) {
        for (Lent& lent : pool) {
            if (lent.code == code) {
                lent.lastUse = Clock::now();
                lent.handledBy = clientCaughtUp;
            }
        }
    }

    // Whether a keycode lent to a keysym may be given another: the client answered a ping sent
    // after its last press, or, for a client that does not answer pings, it has presumably
    // handled that press by now.
    bool reusable(const Lent& lent, Clock::time_point now) const {
        if (pings == Pings::unanswered) return now >= lent.handledBy + kReuseAfter;
        return caughtUpAt && lent.lastUse < *caughtUpAt;
    }

    std::optional<xcb_keycode_t> lentCode(xcb_keysym_t keysym) const {
        for (const Lent& lent : pool) {
            if (lent.keysym == keysym) return lent.code;
        }
        return std::nullopt;
    }

    // A keycode that types `ahead.front()`: one already lent to it, else a free spare, else the
    // spare used longest ago once clients have had time to handle its last press. The other
    // keysyms of `ahead` (those the text needs next) are lent in the same batch where keycodes
    // are free to take them, and their keycodes are not taken from them.
    std::optional<xcb_keycode_t> lend(const std::vector<xcb_keysym_t>& ahead) {
        if (ahead.empty()) return std::nullopt;
        if (auto code = lentCode(ahead.front())) return code;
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
        const std::unordered_set<xcb_keysym_t> wanted(ahead.begin(), ahead.end());
        std::vector<xcb_keysym_t> needed;
        for (xcb_keysym_t keysym : ahead) {
            if (!lentCode(keysym) &&
                std::find(needed.begin(), needed.end(), keysym) == needed.end())
                needed.push_back(keysym);
        }
        for (;;) {
            const Clock::time_point now = Clock::now();
            // Free keycodes first, then those idle longest whose keysym the text does not need
            // next; the character needed now may also take one the text needs later.
            std::vector<Lent*> takers, fallback;
            for (Lent& lent : pool) {
                if (lent.keysym == kNoSymbol) {
                    takers.push_back(&lent);
                } else if (reusable(lent, now)) {
                    (wanted.count(lent.keysym) ? fallback : takers).push_back(&lent);
                }
            }
            const auto byAge = [](const Lent* a, const Lent* b) {
                if ((a->keysym == kNoSymbol) != (b->keysym == kNoSymbol))
                    return a->keysym == kNoSymbol;
                return a->lastUse < b->lastUse;
            };
            std::sort(takers.begin(), takers.end(), byAge);
            std::sort(fallback.begin(), fallback.end(), byAge);
            if (takers.empty() && !fallback.empty()) takers.push_back(fallback.front());
            if (takers.empty()) {
                // Every keycode was pressed too recently to change. A client that answers pings
                // says when it has handled them; for any other, wait for the first free.
                if (pingFocusedClient()) continue;
                const auto first = std::min_element(
                    pool.begin(), pool.end(),
                    [](const Lent& a, const Lent& b) { return a.handledBy < b.handledBy; });
                std::this_thread::sleep_until(first->handledBy + kReuseAfter);
                continue;
            }
            const std::size_t count = std::min(takers.size(), needed.size());
            for (std::size_t k = 0; k < count; ++k) {
                takers[k]->keysym = needed[k];
                setKeysym(takers[k]->code, needed[k]);
            }
            // Not taken again before they have been pressed and the client has caught up.
            for (std::size_t k = 0; k < count; ++k) {
                takers[k]->lastUse = now;
                takers[k]->handledBy = clientCaughtUp;
            }
            break;
        }
        // Once the server has applied the batch, every client has the change notice queued
        // before the presses that follow.
        sync();
        std::this_thread::sleep_for(kSettleAfterLend);
        return lentCode(ahead.front());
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

    // The keysym a code point types through a lent keycode; none for the characters typed with
    // the layout's own Return and Tab and for the control characters that type nothing.
    static xcb_keysym_t lendableKeysym(char32_t cp) {
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return kNoSymbol;
        return keysymOfCodePoint(cp);
    }

    // The characters from `from` on that need a lent keycode in `state`, nearest first.
    std::vector<xcb_keysym_t> lendsAhead(const std::vector<char32_t>& cps, std::size_t from,
                                         const State& state) const {
        std::vector<xcb_keysym_t> ahead;
        for (std::size_t i = from; i < cps.size() && i < from + kLookahead; ++i) {
            const xcb_keysym_t keysym = lendableKeysym(cps[i]);
            if (keysym == kNoSymbol || directStroke(keysym, state)) continue;
            ahead.push_back(keysym);
        }
        return ahead;
    }

    // The keyboard state just before a character goes out, with what the user pressed meanwhile
    // undone: a held modifier would change the character (Shift) or make it a shortcut (Ctrl).
    State stateForStroke(bool& relock) {
        State state = readState();
        if ((state.baseMods & ~kLockMask) != 0) {
            releaseHeldModifiers();
            state = readState();
        }
        if (state.lockedMods & kLockMask) {
            setCapsLock(false);
            relock = true;
            state.lockedMods &= static_cast<std::uint8_t>(~kLockMask);
        }
        return state;
    }

    void type(std::string_view text) {
        const std::vector<char32_t> cps = codePoints(text);
        bool relock = false;
        for (std::size_t i = 0; i < cps.size(); ++i) {
            const char32_t cp = cps[i];
            if (cp == U'\n' && i > 0 && cps[i - 1] == U'\r') continue;  // CR LF is one line break
            const xcb_keysym_t keysym = lendableKeysym(cp);
            const bool lineBreak = cp == U'\r' || cp == U'\n';
            if (keysym == kNoSymbol && !lineBreak && cp != U'\t') continue;  // types nothing
            // The state is read as late as possible (its round trip overlapping the pause), so
            // a modifier the user presses now affects no character.
            std::this_thread::sleep_until(lastStroke + kPerCharacter - stateLatency);
            const Clock::time_point asked = Clock::now();
            const State state = stateForStroke(relock);
            stateLatency = std::min<Clock::duration>(Clock::now() - asked, kPerCharacter / 3);
            std::optional<Stroke> stroke;
            if (lineBreak || cp == U'\t') {
                if (auto code = ownKey(lineBreak ? kReturn : kTab)) stroke = Stroke{*code, false};
            } else {
                stroke = directStroke(keysym, state);
                if (!stroke) {
                    std::vector<xcb_keysym_t> ahead = lendsAhead(cps, i, state);
                    if (ahead.empty() || ahead.front() != keysym)
                        ahead.insert(ahead.begin(), keysym);
                    const bool lending = !lentCode(keysym);
                    if (auto code = lend(ahead)) stroke = Stroke{*code, false};
                    if (lending) stateForStroke(relock);  // the lend took a while
                }
            }
            if (!stroke) continue;
            std::this_thread::sleep_until(lastStroke + kPerCharacter);
            const xcb_keycode_t shift = stroke->shift ? shiftCode().value_or(0) : 0;
            if (shift) fake(kKeyPress, shift);
            fake(kKeyPress, stroke->code);
            fake(kKeyRelease, stroke->code);
            if (shift) fake(kKeyRelease, shift);
            xcb_flush(conn);
            lastStroke = Clock::now();
            touch(stroke->code);
        }
        sync();
        if (relock) setCapsLock(true);
    }
};

X11KeySender::X11KeySender(const std::string& displayName, std::shared_ptr<SentKeys> sentKeys)
    : impl_(std::make_unique<Impl>(displayName, std::move(sentKeys))) {}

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
