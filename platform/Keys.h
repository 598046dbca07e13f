#pragma once
// The program's key vocabulary and the one table of its shortcuts on this platform.
//
// The rest of the program names keys the way its design does: by macOS virtual key code (9 for
// V, 36 for Return) and by the Command / Option / Control / Shift masks of the Carbon hot-key
// call. This file maps those names to keys and modifiers in our own terms (`Key`, `Modifiers`),
// which the backends then turn into keysyms and X modifier bits. The mapping of Command is the
// one decision worth knowing:
//
//   - in global hot keys Command is Super:  Shift+Super+V, Ctrl+Super+V, Alt+Super+V,
//     Shift+Super+2 (desktops keep Ctrl+Shift+letter for applications);
//   - everywhere else Command is Ctrl: shortcuts inside our own windows (Ctrl+1..9, Ctrl+Z),
//     the synthetic paste (Ctrl+V, Ctrl+Shift+V when a terminal is in front), the clipboard
//     watcher's copy window (Ctrl+C and Ctrl+Shift+C) and the double tap (of Ctrl).
//
// Values and pure functions only: usable from any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Keys the program presses, grabs or recognises by name. Letters and digits are the keys of the
// main block, not the characters they type under a given layout.
enum class Key : std::uint8_t {
    a,
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    digit0,
    digit1,
    digit2,
    digit3,
    digit4,
    digit5,
    digit6,
    digit7,
    digit8,
    digit9,
    returnKey,
    tab,
    space,
    keypadEnter,
    deleteKey,      // the key that deletes backwards (BackSpace)
    forwardDelete,  // the key that deletes forwards (Delete)
    escape,
    leftArrow,
    rightArrow,
    downArrow,
    upArrow,
    insert,  // Insert (the Help key's place on a PC keyboard)
};

// A set of modifier keys, as a bit mask of the constants below.
using Modifiers = std::uint32_t;
inline constexpr Modifiers kShift = 1u << 0;
inline constexpr Modifiers kControl = 1u << 1;
inline constexpr Modifiers kAlt = 1u << 2;
inline constexpr Modifiers kSuper = 1u << 3;
// Caps Lock is reported while it is engaged (locked), as the design's flags report it; it is
// never part of a hot key, which fires whatever the lock state.
inline constexpr Modifiers kCapsLock = 1u << 4;

// A key with the modifiers held with it. A value.
struct KeyCombo {
    Key key = Key::a;
    Modifiers modifiers = 0;
    bool operator==(const KeyCombo&) const = default;
};

// What Command means on this platform (see the top of the file).
inline constexpr Modifiers kHotKeyCommand = kSuper;
inline constexpr Modifiers kCommand = kControl;

// The synthetic paste, and the ones for terminals (which keep Ctrl+V for the shell): most paste
// the clipboard with Ctrl+Shift+V; xterm and urxvt bind only Shift+Insert, to the primary
// selection.
inline constexpr KeyCombo kPasteCombo{Key::v, kControl};
inline constexpr KeyCombo kTerminalPasteCombo{Key::v, kControl | kShift};
inline constexpr KeyCombo kPrimaryPasteCombo{Key::insert, kShift};

// The masks of the Carbon hot-key call, as the program's registrations pass them.
namespace carbon {
inline constexpr std::uint32_t kCmdKey = 0x100;
inline constexpr std::uint32_t kShiftKey = 0x200;
inline constexpr std::uint32_t kAlphaLock = 0x400;
inline constexpr std::uint32_t kOptionKey = 0x800;
inline constexpr std::uint32_t kControlKey = 0x1000;
}  // namespace carbon

// The macOS virtual key code of a key, and back; none for a code outside the table.
std::uint16_t macKeyCode(Key key);
std::optional<Key> keyFromMacKeyCode(std::uint32_t code);

// Carbon modifier masks to ours, with Command mapped to `command` (kHotKeyCommand for global
// hot keys, kCommand elsewhere). Bits outside the four modifiers (Caps Lock included) are
// dropped.
Modifiers modifiersFromCarbon(std::uint32_t mask, Modifiers command);

// A global hot key as the program registers it (macOS key code and Carbon mask) in our terms;
// none when the key code is not in the table.
std::optional<KeyCombo> hotKeyComboFromMac(std::uint32_t keyCode, std::uint32_t carbonMask);

// The name of a key as shortcut texts show it: "V", "2", "Return", "Left".
std::string keyName(Key key);
// A shortcut as texts show it on this platform, modifiers in a fixed order:
// "Ctrl+Alt+Shift+Super+V" (for example "Shift+Super+V", "Ctrl+Shift+V").
std::string describe(KeyCombo combo);

}  // namespace platform
