/*
 * Draws a blurred copy of the outline that NotchShape::path builds; the property setters share one
 * helper that signals and repaints only when a value differs.
 */
#include "UI/Notch/NotchShadow.hpp"

#include <QPainter>

#include "UI/Latch/ShadowBlur.hpp"
#include "UI/Notch/NotchShape.hpp"

namespace brimlatch {

NotchShadow::NotchShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void NotchShadow::change(double& field, double value) {
    if (field != value) {
        field = value;
        Q_EMIT shadowChanged();
        update();
    }
}

void NotchShadow::paint(QPainter* painter) {
    // With the default spread of 40, a 300 by 200 item leaves a 220 by 120 outline.
    const QRectF outline = boundingRect().adjusted(spread_, spread_, -spread_, -spread_);
    if (outline.width() <= 0 || outline.height() <= 0) {
        return;
    }
    latch::ShadowBlur::paint(
        *painter, size(),
        NotchShape::path(outline.translated(0, offsetY_), topRadius_, bottomRadius_),
        shadowOpacity_, blurRadius_);
}

}  // namespace brimlatch
