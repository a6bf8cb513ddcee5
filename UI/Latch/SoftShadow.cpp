/*
 * Turns the item's properties into an outline that ShadowBlur paints. Setters store a value, emit
 * the shared shadowChanged and request a repaint, but only when the value differs; paint() then
 * builds the outline afresh.
 */
#include "UI/Latch/SoftShadow.hpp"

#include <QPainter>

#include "UI/Latch/EdgeSpineShape.hpp"
#include "UI/Latch/ShadowBlur.hpp"

namespace brimlatch::latch {

SoftShadow::SoftShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void SoftShadow::change(double& field, double value) {
    if (field != value) {
        field = value;
        Q_EMIT shadowChanged();
        update();
    }
}

void SoftShadow::setShape(Shape shape) {
    if (shape_ != shape) {
        shape_ = shape;
        Q_EMIT shadowChanged();
        update();
    }
}

void SoftShadow::setLeftEdge(bool left) {
    if (leftEdge_ != left) {
        leftEdge_ = left;
        Q_EMIT shadowChanged();
        update();
    }
}

QPainterPath SoftShadow::outline() const {
    // With spread 24, a 148 by 98 item leaves a surface of 100 by 50 at (24, 24); an offsetY of 4
    // moves its top to 28.
    const QRectF surface = boundingRect()
                               .adjusted(spread_, spread_, -spread_, -spread_)
                               .translated(offsetX_, offsetY_);
    if (surface.width() <= 0 || surface.height() <= 0) {
        // An empty path makes ShadowBlur::paint() return without drawing.
        return {};
    }
    if (shape_ == Shape::EdgeSpine) {
        return EdgeSpineShape{flare_, cornerRadius_, leftEdge_}.painterPath(surface);
    }
    QPainterPath path;
    path.addRoundedRect(surface, cornerRadius_, cornerRadius_);
    return path;
}

void SoftShadow::paint(QPainter* painter) {
    ShadowBlur::paint(*painter, size(), outline(), shadowOpacity_, blurRadius_);
}

}  // namespace brimlatch::latch
