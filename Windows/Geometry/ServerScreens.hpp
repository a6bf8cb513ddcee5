// The display server's screens in global screen coordinates: the server
// counts pixels from the desktop's top-left with y growing downwards; global
// coordinates start at the primary screen's bottom-left with y growing
// upwards. The primary screen is the first one listed. A display with several
// X screens gives each its own coordinates; globally they stand side by side,
// each X screen to the right of the one numbered before it, so that no two
// screens overlap.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Display/ScreenDescription.hpp"
#include "Windows/Geometry/AttachedScreen.hpp"

namespace brimlatch::ServerScreens {

/// Each screen as an attached screen. These screens have no camera housing,
/// so no safe-area inset and no areas beside one.
std::vector<AttachedScreen> attachedScreens(const std::vector<ScreenDescription>& screens);

/// A server rectangle of the X screen `xScreen` in global coordinates,
/// relative to `screens`' first.
Rect globalRect(const ServerRect& rect, const std::vector<ScreenDescription>& screens,
                int xScreen = 0);

/// A global rectangle in the server pixels of the X screen `xScreen`, the
/// inverse of globalRect; edges are rounded to the nearest pixel.
ServerRect serverRect(const Rect& rect, const std::vector<ScreenDescription>& screens,
                      int xScreen = 0);

/// The centre of the server pixel (x, y) of the X screen `xScreen` in global
/// coordinates, so that the pixel lies in exactly the screen that shows it.
Point globalPoint(std::int32_t x, std::int32_t y, const std::vector<ScreenDescription>& screens,
                  int xScreen = 0);

}  // namespace brimlatch::ServerScreens
