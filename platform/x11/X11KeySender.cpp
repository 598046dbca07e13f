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

// The most characters mapped at once, and the time clients need per character to read a map
// change before the next one (see the header).
constexpr std::size_t kMaxBatch = 20;
constexpr microseconds kPerCharacter{3000};
constexpr microseconds kMinimumSettle{6000};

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
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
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
        const bool overlong = (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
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

    xcb_connection_t* conn = nullptr;
    bool trusted = false;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    bool stopping = false;
    std::thread worker;

    KeyMap map;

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
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) return;
                next = std::move(queue.front());
                queue.pop_front();
            }
            if (trusted && !xcb_connection_has_error(conn)) {
                refreshMap();
                for (const KeyStep& step : next.script) run(step);
            }
            if (next.completion) next.completion();
        }
    }

    void run(const KeyStep& step) {
        switch (step.kind) {
        case KeyStep::Kind::pause: std::this_thread::sleep_for(step.duration); return;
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
    void sync() {
        std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }

    void refreshMap() { map = KeyMap::load(conn); }

    // XTest events merge with the state of the real keyboard: a Ctrl the user still holds from
    // the hot key would turn our text into shortcuts. Caps Lock is a lock, not a held key.
    void releaseHeldModifiers() {
        xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(conn, xcb_query_keymap(conn), nullptr);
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
        case kShift: return map.find(kShiftL);
        case kControl: return map.find(kControlL);
        case kAlt: return map.find(kAltL);
        case kSuper: {
            if (auto code = map.find(kSuperL)) return code;
            if (auto code = map.find(kSuperR)) return code;
            // Mod4 is where desktops put Super.
            if (!map.modifierCodes.empty() && !map.modifierCodes[6].empty()) return map.modifierCodes[6].front();
            return std::nullopt;
        }
        default: return std::nullopt;
        }
    }

    void press(KeyCombo combo) {
        const xcb_keysym_t keysym = keysymOf(combo.key);
        std::optional<xcb_keycode_t> code = map.find(keysym);
        std::optional<std::pair<xcb_keycode_t, std::size_t>> borrowed;
        if (!code) {
            // The layout lacks the key: lend it a spare keycode for this press.
            auto [first, length] = map.spareRun();
            if (length == 0) return;
            remap(first, {keysym});
            code = first;
            borrowed = std::make_pair(first, std::size_t{1});
        }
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
        sync();
        if (borrowed) {
            std::this_thread::sleep_for(kMinimumSettle);
            unmap(borrowed->first, borrowed->second);
        }
    }

    void remap(xcb_keycode_t first, const std::vector<xcb_keysym_t>& keysyms) {
        const auto perCode = static_cast<std::size_t>(std::max(map.perCode, 2));
        std::vector<xcb_keysym_t> table;
        table.reserve(keysyms.size() * perCode);
        // Every level of every group, so Shift, Caps Lock or another active layout cannot change
        // the character.
        for (xcb_keysym_t keysym : keysyms) table.insert(table.end(), perCode, keysym);
        xcb_change_keyboard_mapping(conn, static_cast<std::uint8_t>(keysyms.size()), first,
                                    static_cast<std::uint8_t>(perCode), table.data());
    }

    void unmap(xcb_keycode_t first, std::size_t count) {
        remap(first, std::vector<xcb_keysym_t>(count, kNoSymbol));
        sync();
    }

    void type(std::string_view text) {
        // What each character turns into: a key of the map (Return, Tab) or a keysym to lend a
        // spare keycode.
        struct Item {
            bool lent;
            xcb_keysym_t keysym;
        };
        std::vector<Item> items;
        const std::vector<char32_t> cps = codePoints(text);
        for (std::size_t i = 0; i < cps.size(); ++i) {
            const char32_t cp = cps[i];
            if (cp == U'\r' || cp == U'\n') {
                if (cp == U'\n' && i > 0 && cps[i - 1] == U'\r') continue;  // CR LF is one line break
                items.push_back({false, kReturn});
            } else if (cp == U'\t') {
                items.push_back({false, kTab});
            } else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
                continue;  // control characters type nothing
            } else {
                items.push_back({true, keysymOfCodePoint(cp)});
            }
        }
        if (items.empty()) return;

        auto [first, spare] = map.spareRun();
        spare = std::min(spare, kMaxBatch);
        if (spare == 0) {
            base::log("key sender: the key map has no spare keycode; text not typed");
            return;
        }
        std::size_t usedSpares = 0;
        std::size_t at = 0;
        while (at < items.size()) {
            // One batch: up to kMaxBatch characters whose distinct keysyms fit the spare run.
            std::vector<xcb_keysym_t> lent;
            std::vector<xcb_keycode_t> codes;
            std::size_t end = at;
            while (end < items.size() && end - at < kMaxBatch) {
                const Item& item = items[end];
                if (!item.lent) {
                    auto code = map.find(item.keysym);
                    codes.push_back(code.value_or(0));
                } else {
                    auto found = std::find(lent.begin(), lent.end(), item.keysym);
                    if (found == lent.end()) {
                        if (lent.size() == spare) break;
                        lent.push_back(item.keysym);
                        found = lent.end() - 1;
                    }
                    codes.push_back(static_cast<xcb_keycode_t>(first + (found - lent.begin())));
                }
                ++end;
            }
            if (!lent.empty()) {
                remap(first, lent);
                usedSpares = std::max(usedSpares, lent.size());
            }
            for (xcb_keycode_t code : codes) {
                if (code == 0) continue;
                fake(kKeyPress, code);
                fake(kKeyRelease, code);
            }
            sync();
            std::this_thread::sleep_for(std::max(kMinimumSettle, kPerCharacter * static_cast<int>(end - at)));
            at = end;
        }
        if (usedSpares > 0) unmap(first, usedSpares);
    }
};

X11KeySender::X11KeySender(const std::string& displayName) : impl_(std::make_unique<Impl>(displayName)) {}

X11KeySender::~X11KeySender() = default;

bool X11KeySender::isTrusted() const { return impl_->trusted; }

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
