/*
 * Draws one outline at its largest size and animates only the item's scale and opacity, so the
 * ripple itself asks for no repaint. The constructor builds an endlessly looping pair of
 * animations and then puts the item at rest; move starts or stops that pair. Changing the colour
 * or the shape does repaint.
 */
#include "UI/Card/AttentionRipple.hpp"

#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

#include "UI/Card/PaintTally.hpp"

namespace brimlatch {

AttentionRipple::AttentionRipple(QQuickItem* parent)
    : KitMotion(parent), ripple_(new QParallelAnimationGroup(this)) {
    setTransformOrigin(Center);
    auto* grow = new QPropertyAnimation(this, "scale", ripple_);
    // Scale is relative to the outline painted at 0.95 of the box, so the start is 0.42 / 0.95,
    // about 0.44. In a box of 20 the outline grows from 8.4 to 19.
    grow->setStartValue(smallest / largest);
    grow->setEndValue(1.0);
    auto* fade = new QPropertyAnimation(this, "opacity", ripple_);
    fade->setStartValue(0.9);
    fade->setEndValue(0.0);
    for (auto* part : {grow, fade}) {
        part->setDuration(rippleMilliseconds);
        part->setEasingCurve(QEasingCurve::OutCubic);
    }
    ripple_->setLoopCount(-1);
    move(false);
}

void AttentionRipple::setColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
    Q_EMIT colourChanged();
}

void AttentionRipple::setDiamond(bool diamond) {
    if (diamond == diamond_) {
        return;
    }
    diamond_ = diamond;
    update();
    Q_EMIT diamondChanged();
}

void AttentionRipple::move(bool moving) {
    if (moving) {
        ripple_->start();
        return;
    }
    // Stopping leaves scale and opacity wherever the loop had got to, so both are set to the
    // resting values.
    ripple_->stop();
    setScale(still / largest);
    setOpacity(stillOpacity);
}

void AttentionRipple::paint(QPainter* painter) {
    PaintTally::note();
    const double side = largest * std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    QPen pen(colour_, 1.5);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (diamond_) {
        const QPointF c = square.center();
        painter->drawPolygon(QPolygonF{{c.x(), square.top()},
                                       {square.right(), c.y()},
                                       {c.x(), square.bottom()},
                                       {square.left(), c.y()}});
    } else {
        painter->drawEllipse(square);
    }
}

}  // namespace brimlatch
