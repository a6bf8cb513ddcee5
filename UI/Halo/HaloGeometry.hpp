// Points, sizes and rectangles of the halo's drawing space: points of the
// screen, origin at the halo view's top-left corner, y growing downwards. The
// point and rectangle are the notch geometry's own values, read in this space.
#pragma once

#include "Windows/Geometry/Rect.hpp"

namespace brimlatch::halo {

using Point = brimlatch::Point;
using Rect = brimlatch::Rect;

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

}  // namespace brimlatch::halo
