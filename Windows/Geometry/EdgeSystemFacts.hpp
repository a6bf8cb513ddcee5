// What the system tells about the desktop around an edge strip.
#pragma once

#include "Windows/Geometry/DockSide.hpp"

namespace brimlatch::EdgeSystemFacts {

/// The Dock's side. Linux desktops keep no Dock orientation preference, so it
/// reads as an unreadable one: the bottom.
DockSide dockSide();

}  // namespace brimlatch::EdgeSystemFacts
