/*
 * Builds the outline as one closed path and uses it both to fill the item and to test whether a
 * point hits it, so the corners cut away beside the body do not count as inside.
 */
#include "UI/Notch/NotchShape.hpp"

#include <QPainter>

namespace brimlatch {

NotchShape::NotchShape(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void NotchShape::setTopRadius(double radius) {
    if (radius != topRadius_) {
        topRadius_ = radius;
        Q_EMIT shapeChanged();
        update();
    }
}

void NotchShape::setBottomRadius(double radius) {
    if (radius != bottomRadius_) {
        bottomRadius_ = radius;
        Q_EMIT shapeChanged();
        update();
    }
}

void NotchShape::setColour(const QColor& colour) {
    if (colour != colour_) {
        colour_ = colour;
        Q_EMIT shapeChanged();
        update();
    }
}

// With t = 8 and b = 12 on a 200 by 100 rectangle at the origin, the sides run at x = 8 and x =
// 192 from y = 8 to y = 88, and the flat bottom from x = 20 to x = 180. The radii are not clamped
// here.
QPainterPath NotchShape::path(const QRectF& r, double t, double b) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.quadTo(r.left() + t, r.top(), r.left() + t, r.top() + t);
    path.lineTo(r.left() + t, r.bottom() - b);
    path.quadTo(r.left() + t, r.bottom(), r.left() + t + b, r.bottom());
    path.lineTo(r.right() - t - b, r.bottom());
    path.quadTo(r.right() - t, r.bottom(), r.right() - t, r.bottom() - b);
    path.lineTo(r.right() - t, r.top() + t);
    path.quadTo(r.right() - t, r.top(), r.right(), r.top());
    path.closeSubpath();
    return path;
}

void NotchShape::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path(boundingRect(), topRadius_, bottomRadius_), colour_);
}

bool NotchShape::contains(const QPointF& point) const {
    return path(boundingRect(), topRadius_, bottomRadius_).contains(point);
}

}  // namespace brimlatch
