#include "platform/x11/CoreKeyMap.h"

#include <cstdlib>

namespace platform::x11::detail {

KeyMap KeyMap::load(xcb_connection_t* conn) {
    KeyMap map;
    const xcb_setup_t* setup = xcb_get_setup(conn);
    map.minCode = setup->min_keycode;
    map.maxCode = setup->max_keycode;
    const auto count = static_cast<std::uint8_t>(map.maxCode - map.minCode + 1);
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        conn, xcb_get_keyboard_mapping(conn, map.minCode, count), nullptr);
    if (reply) {
        map.perCode = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        map.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }
    if (map.syms.size() < static_cast<std::size_t>(count) * static_cast<std::size_t>(map.perCode)) {
        map.perCode = 0;
        map.syms.clear();
    }
    map.modifierCodes.assign(8, {});
    xcb_get_modifier_mapping_reply_t* mods =
        xcb_get_modifier_mapping_reply(conn, xcb_get_modifier_mapping(conn), nullptr);
    if (mods) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods);
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < mods->keycodes_per_modifier; ++k) {
                const xcb_keycode_t code = codes[modifier * mods->keycodes_per_modifier + k];
                if (code != 0)
                    map.modifierCodes[static_cast<std::size_t>(modifier)].push_back(code);
            }
        }
        std::free(mods);
    }
    return map;
}

std::uint16_t KeyMap::modifierMaskOf(xcb_keysym_t keysym) const {
    for (std::size_t modifier = 0; modifier < modifierCodes.size(); ++modifier) {
        for (xcb_keycode_t code : modifierCodes[modifier]) {
            for (int column = 0; column < perCode; ++column) {
                if (at(code, column) == keysym) return static_cast<std::uint16_t>(1u << modifier);
            }
        }
    }
    return 0;
}

}  // namespace platform::x11::detail
