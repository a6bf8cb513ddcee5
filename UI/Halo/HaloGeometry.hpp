// Points, sizes and rectangles of the halo's drawing space: points of the
// screen, origin at the halo view's top-left corner, y growing downwards.
#pragma once

namespace brimlatch::halo {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double midX() const { return x + width / 2; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double midY() const { return y + height / 2; }
    double maxY() const { return y + height; }

    bool operator==(const Rect&) const = default;
};

}  // namespace brimlatch::halo
