// The outline of the edge surface: flush against the screen edge, flaring
// into it at the top and the bottom, with rounded corners on the side facing
// the screen. Drawn for the right edge and mirrored for the left.
#pragma once

#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace brimlatch::latch {

struct EdgeSpineShape {
    double flare = 0;
    double radius = 0;
    bool left = false;

    struct Element {
        enum class Kind { move, line, quad, close };
        Kind kind;
        QPointF to;
        /// The control point of a quadratic curve.
        QPointF control;
        friend bool operator==(const Element&, const Element&) = default;
    };

    /// The outline in `rect`'s own coordinates, y growing downwards. The
    /// flare is capped at half the height and the radius at what the flare
    /// leaves, so no size ever crosses the path over itself.
    std::vector<Element> path(const QRectF& rect) const;
    /// The same outline as a painter path.
    QPainterPath painterPath(const QRectF& rect) const;

    friend bool operator==(const EdgeSpineShape&, const EdgeSpineShape&) = default;
};

}  // namespace brimlatch::latch
