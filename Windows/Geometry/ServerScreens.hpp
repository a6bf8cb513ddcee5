// The display server's screens in global screen coordinates: the server
// counts pixels from the desktop's top-left with y growing downwards; global
// coordinates start at the primary screen's bottom-left with y growing
// upwards. The primary screen is the first one listed.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Display/ScreenDescription.hpp"
#include "Windows/Geometry/AttachedScreen.hpp"

namespace brimlatch::ServerScreens {

/// Each screen as an attached screen. These screens have no camera housing,
/// so no safe-area inset and no areas beside one.
std::vector<AttachedScreen> attachedScreens(const std::vector<ScreenDescription>& screens);

/// A server rectangle in global coordinates, relative to `screens`' first.
Rect globalRect(const ServerRect& rect, const std::vector<ScreenDescription>& screens);

/// A global rectangle in server pixels, the inverse of globalRect; edges are
/// rounded to the nearest pixel.
ServerRect serverRect(const Rect& rect, const std::vector<ScreenDescription>& screens);

/// The centre of the server pixel (x, y) in global coordinates, so that the
/// pixel lies in exactly the screen that shows it.
Point globalPoint(std::int32_t x, std::int32_t y, const std::vector<ScreenDescription>& screens);

}  // namespace brimlatch::ServerScreens
