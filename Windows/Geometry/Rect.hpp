// Rectangles and points in global screen coordinates: points, origin at the
// bottom-left of the primary screen, y growing upwards, so a rectangle's
// max-y is its top. Flipped only where a window is placed.
#pragma once

namespace brimlatch {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    /// Whether the point lies inside; the maximum edges are outside, so
    /// neighbouring rectangles never both contain a point.
    bool contains(Point point) const;
    /// The rectangle shrunk by `dx` on the left and right and `dy` at the top
    /// and bottom (grown for negative values).
    Rect insetBy(double dx, double dy) const;
    /// The common part of both rectangles; zero-sized at the origin when they
    /// do not overlap.
    Rect intersection(const Rect& other) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace brimlatch
