// The bar the halo tests play on: a 200-point housing centred at x = 274 in a
// 548-point view (housing gap + 348), a 32-point bar 300 points wide, so each
// wing is 50 points, and one announced mark on the left wing.
#pragma once

#include <ostream>

#include "UI/Halo/HaloPlan.hpp"

namespace brimlatch::halo {

// Readable failures.
inline void PrintTo(const Point& point, std::ostream* out) {
    *out << "(" << point.x << ", " << point.y << ")";
}
inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " × " << rect.height << ")";
}
inline void PrintTo(const HaloReach& reach, std::ostream* out) {
    *out << (reach.contains(HaloReach::bar) ? "[bar" : "[")
         << (reach.contains(HaloReach::chin) ? " chin]" : "]");
}

}  // namespace brimlatch::halo

namespace brimlatch::halo::testing {

inline constexpr double centreX = 274;
inline constexpr double gap = 200;
inline constexpr double barHeight = 32;
inline constexpr double restWidth = 300;
/// The mark on the left wing; its middle, x = 138, anchors the light.
inline constexpr Rect pill{130, 8, 16, 16};

inline HaloPlan::Setup barSetup() {
    HaloPlan::Setup setup;
    setup.centreX = centreX;
    setup.gap = gap;
    setup.barHeight = barHeight;
    setup.restWidth = restWidth;
    setup.pills = {pill};
    setup.hasHousing = true;
    setup.barSpring = {0.68, 0.64};
    return setup;
}

/// A short line: 10 characters that fit the chin.
inline HaloPlan::LineMetrics shortLine() {
    return {100, 10, {}};
}

}  // namespace brimlatch::halo::testing
