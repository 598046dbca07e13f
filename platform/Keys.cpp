#include "platform/Keys.h"

#include <array>
#include <string_view>

namespace platform {

namespace {

struct KeyInfo {
    Key key;
    std::uint16_t macCode;  // ANSI layout virtual key code
    std::string_view name;
};

// Indexed by Key: the order must follow the enum.
constexpr std::array<KeyInfo, 48> kKeyTable{{
    {Key::a, 0, "A"},
    {Key::b, 11, "B"},
    {Key::c, 8, "C"},
    {Key::d, 2, "D"},
    {Key::e, 14, "E"},
    {Key::f, 3, "F"},
    {Key::g, 5, "G"},
    {Key::h, 4, "H"},
    {Key::i, 34, "I"},
    {Key::j, 38, "J"},
    {Key::k, 40, "K"},
    {Key::l, 37, "L"},
    {Key::m, 46, "M"},
    {Key::n, 45, "N"},
    {Key::o, 31, "O"},
    {Key::p, 35, "P"},
    {Key::q, 12, "Q"},
    {Key::r, 15, "R"},
    {Key::s, 1, "S"},
    {Key::t, 17, "T"},
    {Key::u, 32, "U"},
    {Key::v, 9, "V"},
    {Key::w, 13, "W"},
    {Key::x, 7, "X"},
    {Key::y, 16, "Y"},
    {Key::z, 6, "Z"},
    {Key::digit0, 29, "0"},
    {Key::digit1, 18, "1"},
    {Key::digit2, 19, "2"},
    {Key::digit3, 20, "3"},
    {Key::digit4, 21, "4"},
    {Key::digit5, 23, "5"},
    {Key::digit6, 22, "6"},
    {Key::digit7, 26, "7"},
    {Key::digit8, 28, "8"},
    {Key::digit9, 25, "9"},
    {Key::returnKey, 36, "Return"},
    {Key::tab, 48, "Tab"},
    {Key::space, 49, "Space"},
    {Key::keypadEnter, 76, "Enter"},
    {Key::deleteKey, 51, "Backspace"},
    {Key::forwardDelete, 117, "Delete"},
    {Key::escape, 53, "Esc"},
    {Key::leftArrow, 123, "Left"},
    {Key::rightArrow, 124, "Right"},
    {Key::downArrow, 125, "Down"},
    {Key::upArrow, 126, "Up"},
    {Key::insert, 114, "Insert"},
}};

constexpr bool tableFollowsEnum() {
    for (std::size_t i = 0; i < kKeyTable.size(); ++i) {
        if (static_cast<std::size_t>(kKeyTable[i].key) != i) return false;
    }
    return static_cast<std::size_t>(Key::insert) + 1 == kKeyTable.size();
}
static_assert(tableFollowsEnum(), "kKeyTable must list every Key in enum order");

const KeyInfo& info(Key key) {
    return kKeyTable[static_cast<std::size_t>(key)];
}

}  // namespace

std::uint16_t macKeyCode(Key key) {
    return info(key).macCode;
}

std::optional<Key> keyFromMacKeyCode(std::uint32_t code) {
    for (const KeyInfo& entry : kKeyTable) {
        if (entry.macCode == code) return entry.key;
    }
    return std::nullopt;
}

Modifiers modifiersFromCarbon(std::uint32_t mask, Modifiers command) {
    Modifiers result = 0;
    if (mask & carbon::kCmdKey) result |= command;
    if (mask & carbon::kShiftKey) result |= kShift;
    if (mask & carbon::kOptionKey) result |= kAlt;
    if (mask & carbon::kControlKey) result |= kControl;
    return result;
}

std::optional<KeyCombo> hotKeyComboFromMac(std::uint32_t keyCode, std::uint32_t carbonMask) {
    std::optional<Key> key = keyFromMacKeyCode(keyCode);
    if (!key) return std::nullopt;
    return KeyCombo{*key, modifiersFromCarbon(carbonMask, kHotKeyCommand)};
}

std::string keyName(Key key) {
    return std::string(info(key).name);
}

std::string describe(KeyCombo combo) {
    std::string text;
    if (combo.modifiers & kControl) text += "Ctrl+";
    if (combo.modifiers & kAlt) text += "Alt+";
    if (combo.modifiers & kShift) text += "Shift+";
    if (combo.modifiers & kSuper) text += "Super+";
    text += keyName(combo.key);
    return text;
}

}  // namespace platform
