/*
 * Tests and combines rectangles by comparing their edges.
 */
#include "Windows/Geometry/Rect.hpp"

#include <algorithm>

namespace brimlatch {

bool Rect::contains(Point point) const {
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

Rect Rect::insetBy(double dx, double dy) const {
    return {x + dx, y + dy, width - 2 * dx, height - 2 * dy};
}

Rect Rect::intersection(const Rect& other) const {
    const double left = std::max(minX(), other.minX());
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::max(minY(), other.minY());
    const double top = std::min(maxY(), other.maxY());
    // Rectangles that only touch pass this test and give a result of zero width or height at the
    // shared edge, so callers looking for a real overlap must check both sizes.
    if (right < left || top < bottom) {
        return {};
    }
    return {left, bottom, right - left, top - bottom};
}

}  // namespace brimlatch
