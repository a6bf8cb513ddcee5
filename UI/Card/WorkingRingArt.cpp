/*
 * Paints a ring outline with a progress wedge inside it, asking for a repaint only when a setter
 * receives a new value. All measures come from the item's shorter side, so the drawing stays round
 * and centred in an oblong item.
 */
#include "UI/Card/WorkingRingArt.hpp"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "UI/Card/CardKit.hpp"
#include "UI/Card/PaintTally.hpp"

namespace brimlatch {

WorkingRingArt::WorkingRingArt(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void WorkingRingArt::setColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
    Q_EMIT changed();
}

void WorkingRingArt::setFraction(double fraction) {
    if (fraction == fraction_) {
        return;
    }
    fraction_ = fraction;
    update();
    Q_EMIT changed();
}

void WorkingRingArt::setSweeping(bool sweeping) {
    if (sweeping == sweeping_) {
        return;
    }
    sweeping_ = sweeping;
    update();
    Q_EMIT changed();
}

void WorkingRingArt::paint(QPainter* painter) {
    PaintTally::note();
    const double size = std::min(width(), height());
    const double line = CardKit::ringLineWidth(size);
    const QRectF box((width() - size) / 2, (height() - size) / 2, size, size);
    painter->setRenderHint(QPainter::Antialiasing);
    QColor track = colour_;
    // Dimming scales the colour's own alpha: 0.8 becomes 0.44 while sweeping.
    track.setAlphaF(sweeping_ ? 0.55f * colour_.alphaF() : colour_.alphaF());
    painter->setPen(QPen(track, line));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(box.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    // An inset of 0.21 on each side leaves 0.58 of the size: 11.6 points across in a 20-point
    // ring.
    const QRectF pie = box.adjusted(0.21 * size, 0.21 * size, -0.21 * size, -0.21 * size);
    if (pie.isEmpty() || fraction_ <= 0) {
        return;
    }
    QPainterPath wedge(pie.center());
    // Qt measures from three o'clock with positive angles counter-clockwise, so 90 is the top and
    // a negative sweep runs clockwise: a fraction of 0.25 sweeps -90 degrees. Values above 1 stop
    // at a full circle.
    wedge.arcTo(pie, 90, -std::min(fraction_, 1.0) * 360);
    wedge.closeSubpath();
    painter->fillPath(wedge, colour_);
}

}  // namespace brimlatch
