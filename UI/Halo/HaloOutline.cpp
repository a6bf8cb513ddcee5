/*
 * Draws the bar body's edge and measures along it. The builder records each step twice, as a path
 * element and as sampled points, and the two measuring methods walk those points, so lengths refer
 * to the flattened curve. The element order is the same for any size, which lets outlines of
 * different moments be interpolated.
 */
#include "UI/Halo/HaloOutline.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::halo {

// Keeps the path and its point list in step.
class HaloOutline::Builder {
  public:
    explicit Builder(Point start) : current_(start) {
        outline_.path.move(start);
        outline_.points.push_back(start);
    }

    void line(Point to) {
        outline_.path.line(to);
        outline_.points.push_back(to);
        current_ = to;
    }

    void quad(Point to, Point control) {
        outline_.path.quad(to, control);
        // Starts at 1 because the curve's start is already in the list; `current_` must still be
        // that start while sampling.
        for (int i = 1; i <= HaloPath::curveSamples; ++i) {
            outline_.points.push_back(HaloPath::curvePoint(
                current_, control, to, static_cast<double>(i) / HaloPath::curveSamples));
        }
        current_ = to;
    }

    HaloOutline finish(bool closed) {
        // The closing edge adds no point, so closed and open outlines measure the same. The result
        // is moved out, so this is the builder's last call.
        if (closed) {
            outline_.path.close();
        }
        return std::move(outline_);
    }

  private:
    HaloOutline outline_;
    Point current_;
};

HaloOutline HaloOutline::body(double centreX, double halfWidth, double bottom, bool closed) {
    const double left = centreX - halfWidth;
    const double right = centreX + halfWidth;
    // A bottom of 14 gives a radius of 5.4, one of 32 reaches the limit of 12, and 8 or less gives
    // square corners.
    const double r = std::clamp(0.9 * (bottom - 8), 0.0, 12.0);
    Builder builder({left, 0});
    builder.quad({left + 8, 8}, {left + 8, 0});
    builder.line({left + 8, bottom - r});
    builder.quad({left + 8 + r, bottom}, {left + 8, bottom});
    builder.line({right - 8 - r, bottom});
    builder.quad({right - 8, bottom - r}, {right - 8, bottom});
    builder.line({right - 8, 8});
    builder.quad({right, 0}, {right - 8, 0});
    return builder.finish(closed);
}

double HaloOutline::length() const {
    return HaloPath::length(points);
}

double HaloOutline::arcLength(double x) const {
    double walked = 0;
    bool found = false;
    double best = 0;
    double bestY = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point a = points[i - 1];
        const Point b = points[i];
        const double segment = std::hypot(b.x - a.x, b.y - a.y);
        // Vertical segments are skipped, since the division by the x difference would fail. A
        // crossing a quarter along a 40-point segment, 100 points in, gives 110.
        if (a.x != b.x && x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x)) {
            const double s = (x - a.x) / (b.x - a.x);
            const double y = a.y + (b.y - a.y) * s;
            if (!found || y > bestY) {
                found = true;
                bestY = y;
                best = walked + s * segment;
            }
        }
        walked += segment;
    }
    return found ? best : 0;
}

}  // namespace brimlatch::halo
