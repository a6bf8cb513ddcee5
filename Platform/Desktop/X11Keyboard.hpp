// The display's keyboard mapping, read once: which key produces a symbol and
// which modifier bit a modifier key sets. Keyboards differ (Alt and Super are
// not on the same bits everywhere), so neither is assumed.
#pragma once

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace brimlatch::X11Keyboard {

inline constexpr std::uint32_t keysymC = 0x0063;
inline constexpr std::uint32_t keysymEscape = 0xff1b;
inline constexpr std::uint32_t keysymAltL = 0xffe9;
inline constexpr std::uint32_t keysymSuperL = 0xffeb;
inline constexpr std::uint32_t keysymNumLock = 0xff7f;

/// The first key code whose mapping holds `keysym`; nothing when no key does.
std::optional<std::uint8_t> keycode(xcb_connection_t* connection, std::uint32_t keysym);
/// The modifier mask bit of the modifier a key with `keysym` sets; nothing
/// when no modifier holds such a key.
std::optional<std::uint16_t> modifierMask(xcb_connection_t* connection, std::uint32_t keysym);

}  // namespace brimlatch::X11Keyboard
