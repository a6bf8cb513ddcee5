/*
 * Translates key symbols into what a key grab needs: a key code, or the modifier bit that a key is
 * bound to. Both lookups first search the server's keyboard mapping for the keys carrying the
 * symbol, and the modifier lookup then searches the modifier table for one of those keys. Nothing
 * is cached, so each call asks the server again and follows a changed layout.
 */
#include "Platform/Desktop/X11Keyboard.hpp"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace brimlatch::X11Keyboard {
namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

/// The key codes, in order, whose mapping holds `keysym`.
std::vector<std::uint8_t> keycodes(xcb_connection_t* connection, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    std::uint8_t first = setup->min_keycode;
    int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeReply> mapping(
        xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, first, static_cast<std::uint8_t>(count)),
            nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0) {
        return {};
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    int perKey = mapping->keysyms_per_keycode;
    std::vector<std::uint8_t> found;
    // Symbols lie in rows of perKey. With 7 per key and a first code of 8, entry 210 starts row
    // 30, which is key code 38. The length test keeps a short reply from being read past its end.
    for (int key = 0; key < count && (key + 1) * perKey <= length; ++key) {
        for (int column = 0; column < perKey; ++column) {
            if (symbols[key * perKey + column] == keysym) {
                found.push_back(static_cast<std::uint8_t>(first + key));
                // A key holding the symbol in several columns is listed once.
                break;
            }
        }
    }
    return found;
}

}  // namespace

std::optional<std::uint8_t> keycode(xcb_connection_t* connection, std::uint32_t keysym) {
    auto found = keycodes(connection, keysym);
    if (found.empty()) {
        return std::nullopt;
    }
    // The list is in ascending order, so the lowest matching key code is chosen.
    return found.front();
}

std::optional<std::uint16_t> modifierMask(xcb_connection_t* connection, std::uint32_t keysym) {
    auto keys = keycodes(connection, keysym);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, FreeReply> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (keys.empty() || !mapping) {
        return std::nullopt;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    int perModifier = mapping->keycodes_per_modifier;
    int length = xcb_get_modifier_mapping_keycodes_length(mapping.get());
    // Eight modifiers: Shift, Lock, Control, Mod1 to Mod5, in mask-bit order.
    for (int modifier = 0; modifier < 8 && (modifier + 1) * perModifier <= length; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            xcb_keycode_t code = codes[modifier * perModifier + i];
            for (std::uint8_t key : keys) {
                // Zero marks an unused slot in the table, not a key.
                if (code != 0 && code == key) {
                    // With 4 slots per modifier, a match in slot 13 belongs to modifier 3 and
                    // gives 8, the Mod1 bit. The first match wins, so the result has exactly one
                    // bit set.
                    return static_cast<std::uint16_t>(1u << modifier);
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch::X11Keyboard
