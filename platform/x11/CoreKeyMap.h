#pragma once
// The X core key map as the XTest sender and the hot-key grabs need it: which keycode gives a
// keysym, which keycodes are empty, and which keycodes make each of the eight modifiers. Included
// only by backend sources in this folder. Values; any thread.

#include <xcb/xcb.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/Keys.h"

namespace platform::x11::detail {

constexpr xcb_keysym_t kNoSymbol = 0;
constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kTab = 0xff09;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;

// The keysym of a named key (lower-case for letters).
inline xcb_keysym_t keysymOf(Key key) {
    const auto index = static_cast<unsigned>(key);
    if (key >= Key::a && key <= Key::z) return 'a' + index;
    if (key >= Key::digit0 && key <= Key::digit9)
        return '0' + (index - static_cast<unsigned>(Key::digit0));
    switch (key) {
        case Key::returnKey:
            return kReturn;
        case Key::tab:
            return kTab;
        case Key::space:
            return 0x20;
        case Key::keypadEnter:
            return 0xff8d;
        case Key::deleteKey:
            return 0xff08;
        case Key::forwardDelete:
            return 0xffff;
        case Key::escape:
            return 0xff1b;
        case Key::leftArrow:
            return 0xff51;
        case Key::upArrow:
            return 0xff52;
        case Key::rightArrow:
            return 0xff53;
        case Key::downArrow:
            return 0xff54;
        case Key::insert:
            return 0xff63;
        default:
            return kNoSymbol;
    }
}

// A snapshot of the core key map and modifier map.
struct KeyMap {
    // Reads the map from the server (two round trips); an empty map when that fails.
    static KeyMap load(xcb_connection_t* conn);

    xcb_keycode_t minCode = 8;
    xcb_keycode_t maxCode = 255;
    int perCode = 0;
    std::vector<xcb_keysym_t> syms;  // (maxCode - minCode + 1) * perCode
    std::vector<std::vector<xcb_keycode_t>>
        modifierCodes;  // 8 modifiers: Shift, Lock, Control, Mod1..Mod5

    xcb_keysym_t at(xcb_keycode_t code, int column) const {
        return syms[static_cast<std::size_t>(code - minCode) * static_cast<std::size_t>(perCode) +
                    static_cast<std::size_t>(column)];
    }

    // The keycode that gives `keysym`, preferring one where it needs no Shift.
    std::optional<xcb_keycode_t> find(xcb_keysym_t keysym) const {
        if (keysym == kNoSymbol || perCode == 0) return std::nullopt;
        for (int column = 0; column < perCode; ++column) {
            for (int code = minCode; code <= maxCode; ++code) {
                if (at(static_cast<xcb_keycode_t>(code), column) == keysym)
                    return static_cast<xcb_keycode_t>(code);
            }
        }
        return std::nullopt;
    }

    // The modifier bit (1 << index in the modifier map) of the modifier a keysym's key makes;
    // 0 when no modifier key carries it.
    std::uint16_t modifierMaskOf(xcb_keysym_t keysym) const;

    // Every keycode that carries no keysym at all, ascending.
    std::vector<xcb_keycode_t> spareCodes() const {
        std::vector<xcb_keycode_t> codes;
        for (int code = minCode; code <= maxCode && perCode > 0; ++code) {
            bool empty = true;
            for (int column = 0; column < perCode && empty; ++column) {
                empty = at(static_cast<xcb_keycode_t>(code), column) == kNoSymbol;
            }
            if (empty) codes.push_back(static_cast<xcb_keycode_t>(code));
        }
        return codes;
    }
};

}  // namespace platform::x11::detail
