// One screen as the display server describes it, in the server's own
// coordinates (pixels, origin at the top-left of the whole desktop, y growing
// downwards). The window code turns it into its global screen coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace brimlatch {

struct ServerRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ServerRect&, const ServerRect&) = default;
};

struct ScreenDescription {
    /// Stable across launches and reconnections: derived from the monitor's
    /// EDID, else from its connector's name.
    std::array<std::uint8_t, 16> identity{};
    /// The connector's name ("eDP-1", "HDMI-1"), or the monitor's own name
    /// when no connector drives it.
    std::string name;
    bool isBuiltIn = false;
    bool isPrimary = false;
    ServerRect frame;
    /// The frame less what panels reserve (the desktop's work area).
    ServerRect workArea;
    /// The X screen (root window) it belongs to, whose own coordinates
    /// `frame` is in: 0 on a display with one X screen.
    int xScreen = 0;
    friend bool operator==(const ScreenDescription&, const ScreenDescription&) = default;
};

}  // namespace brimlatch
