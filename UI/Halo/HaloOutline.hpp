// The shape the halo's light runs along: the bar body's edge from the left
// ear, down the left side, along the bottom and up to the right ear, with the
// polyline its lengths are measured on.
#pragma once

#include <vector>

#include "UI/Halo/HaloGeometry.hpp"
#include "UI/Halo/HaloPath.hpp"

namespace brimlatch::halo {

struct HaloOutline {
    HaloPath path;
    /// The start point, each line's end and eight points along each curve:
    /// 36 points for the body's outline.
    std::vector<Point> points;

    /// The body's outline about `centreX`: it hangs from the screen edge
    /// (y = 0) with 8-point flared ears, is `halfWidth` wide on each side and
    /// reaches down to `bottom`, with corners of radius 0.9·(bottom − 8)
    /// limited to [0, 12].
    static HaloOutline body(double centreX, double halfWidth, double bottom, bool closed);

    /// Sum of the straight distances between consecutive points.
    double length() const;
    /// The length along the outline up to where it crosses the vertical at
    /// `x`, taking the lowest crossing; 0 when it never crosses.
    double arcLength(double x) const;

  private:
    class Builder;
};

}  // namespace brimlatch::halo
