/*
 * Paints and hit-tests one outline. A setter that meets a new value stores it, signals and asks
 * for a repaint; an equal value does nothing, which also stops binding loops. Paint and contains
 * build the path from the same shape and current size, so the pointer area matches what is drawn.
 */
#include "UI/Edge/EdgeSpine.hpp"

#include <QPainter>

namespace brimlatch::latch {

EdgeSpine::EdgeSpine(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void EdgeSpine::setFlare(double flare) {
    if (shape_.flare != flare) {
        shape_.flare = flare;
        Q_EMIT shapeChanged();
        update();
    }
}

void EdgeSpine::setRadius(double radius) {
    if (shape_.radius != radius) {
        shape_.radius = radius;
        Q_EMIT shapeChanged();
        update();
    }
}

void EdgeSpine::setLeft(bool left) {
    if (shape_.left != left) {
        shape_.left = left;
        Q_EMIT shapeChanged();
        update();
    }
}

void EdgeSpine::setColour(const QColor& colour) {
    if (colour_ != colour) {
        colour_ = colour;
        Q_EMIT colourChanged();
        update();
    }
}

void EdgeSpine::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape_.painterPath(QRectF(0, 0, width(), height())), colour_);
}

// The point is in item coordinates, as the path is.
bool EdgeSpine::contains(const QPointF& point) const {
    return shape_.painterPath(QRectF(0, 0, width(), height())).contains(point);
}

}  // namespace brimlatch::latch
