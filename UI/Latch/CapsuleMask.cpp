#include "UI/Latch/CapsuleMask.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::latch {

bool CapsuleMask::contains(const QPointF& point) const {
    if (point.x() < 0 || point.y() < 0 || point.x() > width_ || point.y() > height_) {
        return false;
    }
    const double radius = std::min(width_, height_) / 2;
    // The nearest point of the capsule's straight middle line segment.
    const double cx = std::clamp(point.x(), radius, width_ - radius);
    const double cy = std::clamp(point.y(), radius, height_ - radius);
    return std::hypot(point.x() - cx, point.y() - cy) <= radius;
}

}  // namespace brimlatch::latch
