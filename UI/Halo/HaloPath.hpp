// A shape of the halo as moves, straight lines and quadratic curves, with the
// flattening and trimming its drawing needs: the light is a stroke drawn only
// between two fractions of the outline's length, so the view flattens the
// outline into the same polyline the plan measures and trims that.
#pragma once

#include <vector>

#include "UI/Halo/HaloGeometry.hpp"

namespace brimlatch::halo {

class HaloPath {
  public:
    enum class Kind { move, line, quad, close };
    struct Element {
        Kind kind = Kind::move;
        Point to;       // unused by close
        Point control;  // used by quad only

        bool operator==(const Element&) const = default;
    };
    /// One flattened subpath.
    struct Polyline {
        std::vector<Point> points;
        bool closed = false;

        bool operator==(const Polyline&) const = default;
    };

    /// Every quadratic curve is flattened into this many points after its start.
    static constexpr int curveSamples = 8;

    void move(Point to);
    void line(Point to);
    void quad(Point to, Point control);
    /// Closes the current subpath; nothing when there is none or it is closed.
    void close();
    /// Adds the subpaths of `other` after this one's.
    void append(const HaloPath& other);

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    /// A copy with every open subpath closed.
    HaloPath closedCopy() const;

    /// The subpaths as polylines: each subpath's start, each line's end and
    /// `curveSamples` points along each curve, at s = 1/8 … 8/8.
    std::vector<Polyline> polylines() const;

    /// The point of a quadratic curve at s in [0, 1].
    static Point curvePoint(Point from, Point control, Point to, double s);
    /// Sum of the distances between consecutive points.
    static double length(const std::vector<Point>& points);
    /// The part of `points` between the fractions `from` and `to` of its
    /// length, with its ends interpolated; empty when `to` ≤ `from`.
    /// Fractions are clamped to [0, 1].
    static std::vector<Point> trimmed(const std::vector<Point>& points, double from, double to);
    /// The path between `a` (f = 0) and `b` (f = 1), element by element, as
    /// key frames interpolate linearly. Paths of different structure do not
    /// interpolate: `a` until f reaches 1, then `b`.
    static HaloPath interpolated(const HaloPath& a, const HaloPath& b, double f);

    bool operator==(const HaloPath&) const = default;

  private:
    std::vector<Element> elements_;
};

}  // namespace brimlatch::halo
