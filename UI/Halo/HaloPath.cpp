/*
 * Records a shape as a list of elements and turns it into polylines that can be measured and cut.
 * Drawing calls append to the list without checks, and the subpaths are worked out when the list
 * is read, by closedCopy and polylines. Measuring and trimming work on plain point lists, while
 * interpolation works on the elements themselves and needs both paths to have the same sequence of
 * kinds.
 */
#include "UI/Halo/HaloPath.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::halo {

namespace {

Point mix(Point a, Point b, double f) {
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool sameStructure(const HaloPath& a, const HaloPath& b) {
    // Compares kinds and element counts but not coordinates; the four-iterator form makes lists of
    // different length unequal.
    return std::equal(a.elements().begin(), a.elements().end(), b.elements().begin(),
                      b.elements().end(),
                      [](const auto& x, const auto& y) { return x.kind == y.kind; });
}

}  // namespace

void HaloPath::move(Point to) {
    elements_.push_back({Kind::move, to, {}});
}

void HaloPath::line(Point to) {
    elements_.push_back({Kind::line, to, {}});
}

void HaloPath::quad(Point to, Point control) {
    elements_.push_back({Kind::quad, to, control});
}

void HaloPath::close() {
    if (!elements_.empty() && elements_.back().kind != Kind::close) {
        elements_.push_back({Kind::close, {}, {}});
    }
}

void HaloPath::append(const HaloPath& other) {
    // No move is put in between, so `other` must begin with its own move to stay a separate
    // subpath.
    elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
}

HaloPath HaloPath::closedCopy() const {
    HaloPath copy;
    for (const auto& element : elements_) {
        // A new move ends the previous subpath, so that one is closed first; for the first move
        // the copy is still empty and nothing is added. Move, line, move, line becomes move, line,
        // close, move, line, close.
        if (element.kind == Kind::move) {
            copy.close();
        }
        copy.elements_.push_back(element);
    }
    copy.close();
    return copy;
}

std::vector<HaloPath::Polyline> HaloPath::polylines() const {
    std::vector<Polyline> result;
    Point current;
    for (const auto& element : elements_) {
        switch (element.kind) {
            case Kind::move:
                result.push_back({{element.to}, false});
                current = element.to;
                continue;
            // The start point is not repeated in the list; the flag alone marks the closing edge.
            // `current` stays at the last drawn point.
            case Kind::close:
                if (!result.empty()) {
                    result.back().closed = true;
                }
                continue;
            case Kind::line:
            case Kind::quad:
                break;
        }
        if (result.empty() || result.back().closed) {
            // Drawing on without a move starts where the last subpath stopped.
            result.push_back({{current}, false});
        }
        auto& points = result.back().points;
        if (element.kind == Kind::line) {
            points.push_back(element.to);
        } else {
            for (int i = 1; i <= curveSamples; ++i) {
                points.push_back(curvePoint(current, element.control, element.to,
                                            static_cast<double>(i) / curveSamples));
            }
        }
        current = element.to;
    }
    return result;
}

Point HaloPath::curvePoint(Point from, Point control, Point to, double s) {
    // The three weights add up to 1; at s = 0.5 they are 0.25, 0.5 and 0.25.
    const double a = (1 - s) * (1 - s);
    const double b = 2 * s * (1 - s);
    const double c = s * s;
    return {a * from.x + b * control.x + c * to.x, a * from.y + b * control.y + c * to.y};
}

double HaloPath::length(const std::vector<Point>& points) {
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += distance(points[i - 1], points[i]);
    }
    return total;
}

std::vector<Point> HaloPath::trimmed(const std::vector<Point>& points, double from, double to) {
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    // For the points (0,0), (10,0), (10,10) and the fractions 0.25 to 0.75, the total is 20 and
    // the cuts fall at 5 and 15, giving (5,0), (10,0), (10,5).
    const double total = length(points);
    if (to <= from || total <= 0) {
        return {};
    }
    const double first = from * total;
    const double last = to * total;
    std::vector<Point> result;
    double walked = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double segment = distance(points[i - 1], points[i]);
        const double next = walked + segment;
        // Repeated points have no length and would divide by zero. A segment ending exactly at the
        // first cut is skipped, so the start point is not added twice.
        if (segment > 0 && next > first && walked <= last) {
            if (result.empty()) {
                result.push_back(mix(points[i - 1], points[i], (first - walked) / segment));
            }
            if (next >= last) {
                result.push_back(mix(points[i - 1], points[i], (last - walked) / segment));
                break;
            }
            result.push_back(points[i]);
        }
        walked = next;
    }
    return result;
}

HaloPath HaloPath::interpolated(const HaloPath& a, const HaloPath& b, double f) {
    // Mixing elements of different kinds would give a meaningless shape, and the loop below
    // indexes both lists alike.
    if (!sameStructure(a, b)) {
        return f < 1 ? a : b;
    }
    HaloPath result = a;
    for (std::size_t i = 0; i < result.elements_.size(); ++i) {
        auto& element = result.elements_[i];
        element.to = mix(a.elements_[i].to, b.elements_[i].to, f);
        element.control = mix(a.elements_[i].control, b.elements_[i].control, f);
    }
    return result;
}

}  // namespace brimlatch::halo
