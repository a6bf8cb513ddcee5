#include "UI/Latch/ActivitySpinner.hpp"

#include <QPainter>
#include <QPropertyAnimation>

#include "UI/Latch/LatchEnvironment.hpp"

namespace brimlatch::latch {

ActivitySpinner::ActivitySpinner(QQuickItem* parent)
    : QQuickPaintedItem(parent), turn_(new QPropertyAnimation(this, "rotation", this)) {
    setImplicitSize(size_, size_);
    QQuickItem::setSize(QSizeF(size_, size_));
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    turn_->setDuration(turnMilliseconds);
    turn_->setLoopCount(-1);
    turn_->setEasingCurve(QEasingCurve::Linear);
    // The environment is read once the engine has made the item (asking for it
    // sooner would attach it to a stand-in the engine then replaces).
}

void ActivitySpinner::componentComplete() {
    QQuickPaintedItem::componentComplete();
    followEnvironment();
}

void ActivitySpinner::setSize(double size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    setImplicitSize(size, size);
    QQuickItem::setSize(QSizeF(size, size));
    update();
    Q_EMIT sizeChanged();
}

void ActivitySpinner::setColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();  // a repaint of the ring only: the turn carries on
    Q_EMIT colourChanged();
}

void ActivitySpinner::setAnimating(bool animating) {
    if (animating == animating_) {
        return;
    }
    animating_ = animating;
    Q_EMIT isAnimatingChanged();
    updateSpinning();
}

void ActivitySpinner::followEnvironment() {
    LatchEnvironment* environment = LatchEnvironment::of(this);
    if (!environment) {
        return;  // made outside any QML engine: no environment to follow
    }
    connect(environment, &LatchEnvironment::reduceMotionChanged, this,
            &ActivitySpinner::updateSpinning, Qt::UniqueConnection);
    updateSpinning();
}

void ActivitySpinner::updateSpinning() {
    const LatchEnvironment* environment =
        isComponentComplete() ? LatchEnvironment::of(this) : nullptr;
    const bool wanted = animating_ && !(environment && environment->reduceMotion());
    if (wanted == spinning_) {
        return;
    }
    spinning_ = wanted;
    if (wanted) {
        // From where the ring stands, so a restart does not jump.
        turn_->setStartValue(rotation());
        turn_->setEndValue(rotation() + 360);
        turn_->start();
    } else {
        turn_->stop();
    }
    Q_EMIT spinningChanged();
}

void ActivitySpinner::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != QSizeF(size_, size_)) {
        // Whatever it is offered, the spinner takes its own square.
        QQuickItem::setSize(QSizeF(size_, size_));
    }
}

void ActivitySpinner::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemParentHasChanged && isComponentComplete()) {
        followEnvironment();
    }
}

void ActivitySpinner::paint(QPainter* painter) {
    const double inset = lineWidth * 0.5 + 0.5;
    const QRectF ring = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
    QPen pen(colour_, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawArc(ring, 0, -static_cast<int>(arc * 360 * 16));
}

}  // namespace brimlatch::latch
