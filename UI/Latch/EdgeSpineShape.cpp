/*
 * Computes the outline for the right edge as a list of elements, reflects it when left is set, and
 * replays the list into a QPainterPath on request. Both forms come from path(), so they share one
 * geometry.
 */
#include "UI/Latch/EdgeSpineShape.hpp"

#include <algorithm>

namespace brimlatch::latch {

std::vector<EdgeSpineShape::Element> EdgeSpineShape::path(const QRectF& rect) const {
    using Kind = Element::Kind;
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    // The flare is settled first because the radius gets only the width and height it leaves. In a
    // 20 by 100 rect with flare 12 and radius 10, f is 12 and r is min(10, 8, 38) = 8. The outer
    // max turns negative results into 0.
    const double f = std::max(0.0, std::min(rect.width(), std::min(flare, rect.height() / 2)));
    const double r =
        std::max(0.0, std::min(std::min(radius, rect.width() - f), (rect.height() - 2 * f) / 2));
    // Runs from the top right corner along the left side to the bottom right; closing it draws the
    // flush edge.
    std::vector<Element> elements = {
        {Kind::move, {maxX, minY}, {}},
        {Kind::quad, {maxX - f, minY + f}, {maxX, minY + f}},
        {Kind::line, {minX + r, minY + f}, {}},
        {Kind::quad, {minX, minY + f + r}, {minX, minY + f}},
        {Kind::line, {minX, maxY - f - r}, {}},
        {Kind::quad, {minX + r, maxY - f}, {minX, maxY - f}},
        {Kind::line, {maxX - f, maxY - f}, {}},
        {Kind::quad, {maxX, maxY}, {maxX, maxY - f}},
        {Kind::close, {}, {}},
    };
    if (left) {
        // Reflects x about the rect's middle, so minX and maxX swap.
        const auto mirror = [&](QPointF& point) { point.setX(minX + maxX - point.x()); };
        for (auto& element : elements) {
            if (element.kind == Kind::close) {
                continue;
            }
            mirror(element.to);
            // Only curves use their control point.
            if (element.kind == Kind::quad) {
                mirror(element.control);
            }
        }
    }
    return elements;
}

QPainterPath EdgeSpineShape::painterPath(const QRectF& rect) const {
    QPainterPath painter;
    for (const auto& element : path(rect)) {
        switch (element.kind) {
            case Element::Kind::move:
                painter.moveTo(element.to);
                break;
            case Element::Kind::line:
                painter.lineTo(element.to);
                break;
            case Element::Kind::quad:
                painter.quadTo(element.control, element.to);
                break;
            case Element::Kind::close:
                painter.closeSubpath();
                break;
        }
    }
    return painter;
}

}  // namespace brimlatch::latch
