// Which screens a full-screen window covers, from plain rectangles in the
// display server's coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Display/ScreenDescription.hpp"

namespace brimlatch::FullScreenCover {

/// Whether `window` covers `screen`: the window grown by one pixel on every
/// side contains the screen shrunk by one pixel on every side, a tolerance
/// for rounding.
bool covers(const ServerRect& window, const ServerRect& screen);

/// The identities of the screens some window covers, in screen order.
std::vector<std::array<std::uint8_t, 16>> coveredScreens(
    const std::vector<ServerRect>& windows, const std::vector<ScreenDescription>& screens);

}  // namespace brimlatch::FullScreenCover
