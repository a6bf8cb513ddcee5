#include "UI/Latch/ActivitySpinner.hpp"

#include <QMetaProperty>
#include <QPainter>
#include <QPropertyAnimation>
#include <QQuickWindow>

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

void ActivitySpinner::followWindow() {
    disconnect(windowShown_);
    disconnect(windowOnScreen_);
    QQuickWindow* shownIn = window();
    if (!shownIn) {
        return;
    }
    windowShown_ =
        connect(shownIn, &QWindow::visibleChanged, this, &ActivitySpinner::updateSpinning);
    // A panel tells whether it is on screen beyond being shown; a plain
    // window does not, and counts as on screen while shown.
    const QMetaObject* meta = shownIn->metaObject();
    const int index = meta->indexOfProperty("isOnScreen");
    if (index >= 0 && meta->property(index).hasNotifySignal()) {
        const QMetaMethod update =
            metaObject()->method(metaObject()->indexOfSlot("updateSpinning()"));
        windowOnScreen_ = connect(shownIn, meta->property(index).notifySignal(), this, update);
    }
}

bool ActivitySpinner::canBeSeen() const {
    const QQuickWindow* shownIn = window();
    if (!isVisible() || !shownIn || !shownIn->isVisible()) {
        return false;
    }
    const QVariant onScreen = shownIn->property("isOnScreen");
    return !onScreen.isValid() || onScreen.toBool();
}

void ActivitySpinner::updateSpinning() {
    const LatchEnvironment* environment =
        isComponentComplete() ? LatchEnvironment::of(this) : nullptr;
    const bool wanted = animating_ && canBeSeen() && !(environment && environment->reduceMotion());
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
    if (change == ItemSceneChange) {
        followWindow();
        updateSpinning();
    }
    if (change == ItemVisibleHasChanged) {
        updateSpinning();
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
