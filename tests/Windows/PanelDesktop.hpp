// The desktop the window tests' application object lives on: an Xvfb of the
// process's own, started by the tests' main before the application object,
// since the toolkit connects to one display for its whole life.
#pragma once

#include <string>

namespace brimlatch::testing {

/// The panels' display (":N"), or empty when none could start (the
/// application then runs offscreen and tests that need it skip).
const std::string& panelDisplay();
/// Why there is no display, for the skip message.
const std::string& panelDisplayFailure();

/// The framebuffer's size: two 1280 × 800 screens side by side.
inline constexpr int panelDesktopWidth = 2560;
inline constexpr int panelDesktopHeight = 800;

}  // namespace brimlatch::testing
