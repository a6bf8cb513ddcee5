/*
 * Paints a fixed arc and animates it by rotating the whole item, so a turn calls for no repaint
 * here. The connection to the shared SweepClock doubles as the flag for having joined it, which
 * keeps joins and leaves paired.
 */
#include "UI/Card/WorkingSweep.hpp"

#include <QPainter>

#include "UI/Card/PaintTally.hpp"
#include "UI/Card/SweepClock.hpp"

namespace brimlatch {

WorkingSweep::WorkingSweep(QQuickItem* parent) : KitMotion(parent) {
    setTransformOrigin(Center);
}

WorkingSweep::~WorkingSweep() {
    // An arc destroyed while moving must still give back its join.
    if (turn_) {
        disconnect(turn_);
        SweepClock::shared().leave();
    }
}

void WorkingSweep::setColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
    Q_EMIT colourChanged();
}

void WorkingSweep::setLineWidth(double width) {
    if (width == lineWidth_) {
        return;
    }
    lineWidth_ = width;
    update();
    Q_EMIT lineWidthChanged();
}

void WorkingSweep::move(bool moving) {
    SweepClock& clock = SweepClock::shared();
    // Testing the connection as well makes a repeated call with the same value do nothing.
    if (moving && !turn_) {
        clock.join();
        turn_ = connect(&clock, &SweepClock::turned, this,
                        [this](double angle) { setRotation(angle); });
        // Takes up the clock's present angle at once instead of waiting for its next signal.
        setRotation(clock.angle());
    } else if (!moving && turn_) {
        disconnect(turn_);
        turn_ = {};
        clock.leave();
        setRotation(0);
    }
}

// The arc spans 0.3 of a turn, 108 degrees, which is 1728 in the sixteenths of a degree drawArc
// expects.
void WorkingSweep::paint(QPainter* painter) {
    PaintTally::note();
    const double inset = lineWidth_ / 2;
    const QRectF ring = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
    if (ring.isEmpty()) {
        return;
    }
    QPen pen(colour_, lineWidth_);
    pen.setCapStyle(Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    // Qt's angles run counter-clockwise from three o'clock.
    painter->drawArc(ring, 90 * 16, -int(arc * 360 * 16));
}

}  // namespace brimlatch
