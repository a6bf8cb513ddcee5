/*
 * Decides whether a painted item may move and calls move() only when the answer changes. Signals
 * from the window, the environment and its presence, as well as item changes and setAnimated(),
 * lead to updateMoving(), which asks allowed() afresh. The environment is followed once the
 * component is complete, and again after a change of parent or presence.
 */
#include "UI/Card/KitMotion.hpp"

#include <QMetaProperty>
#include <QQuickWindow>

#include "UI/Latch/LatchEnvironment.hpp"

namespace brimlatch {

using latch::LatchEnvironment;
using latch::PanelPresence;

KitMotion::KitMotion(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void KitMotion::componentComplete() {
    QQuickPaintedItem::componentComplete();
    followEnvironment();
}

void KitMotion::setAnimated(bool animated) {
    if (animated == animated_) {
        return;
    }
    animated_ = animated;
    Q_EMIT animatedChanged();
    updateMoving();
}

void KitMotion::followEnvironment() {
    LatchEnvironment* environment = LatchEnvironment::of(this);
    if (!environment) {
        return;
    }
    // This function runs repeatedly; unique connections keep one signal from calling the slot
    // several times.
    connect(environment, &LatchEnvironment::reduceMotionChanged, this, &KitMotion::updateMoving,
            Qt::UniqueConnection);
    connect(environment, &LatchEnvironment::presenceChanged, this, &KitMotion::followEnvironment,
            Qt::UniqueConnection);
    // Drops the previous presence first, so that only the current one triggers updates.
    disconnect(presence_);
    if (PanelPresence* presence = environment->presence()) {
        presence_ = connect(presence, &PanelPresence::shownChanged, this, &KitMotion::updateMoving);
    }
    updateMoving();
}

void KitMotion::followWindow() {
    disconnect(windowShown_);
    disconnect(windowOnScreen_);
    QQuickWindow* shownIn = window();
    if (!shownIn) {
        return;
    }
    windowShown_ = connect(shownIn, &QWindow::visibleChanged, this, &KitMotion::updateMoving);
    // A panel says whether it is on screen beyond being shown.
    const QMetaObject* meta = shownIn->metaObject();
    // Looked up by name, so any window type works; one without the property is followed by its
    // visibility alone.
    const int index = meta->indexOfProperty("isOnScreen");
    if (index >= 0 && meta->property(index).hasNotifySignal()) {
        // The notify signal is known only as a QMetaMethod, so the receiver must be one too.
        // updateMoving() therefore has to stay a declared slot under this exact signature.
        const QMetaMethod update =
            staticMetaObject.method(staticMetaObject.indexOfSlot("updateMoving()"));
        windowOnScreen_ = connect(shownIn, meta->property(index).notifySignal(), this, update);
    }
}

bool KitMotion::allowed() const {
    const QQuickWindow* shownIn = window();
    if (!animated_ || !isVisible() || !shownIn || !shownIn->isVisible()) {
        return false;
    }
    const QVariant onScreen = shownIn->property("isOnScreen");
    // An invalid value means the window has no such property, which does not forbid motion.
    if (onScreen.isValid() && !onScreen.toBool()) {
        return false;
    }
    // Until the component is complete the environment is not asked, and visibility and `animated`
    // decide alone.
    const LatchEnvironment* environment =
        isComponentComplete() ? LatchEnvironment::of(const_cast<KitMotion*>(this)) : nullptr;
    if (!environment) {
        return true;
    }
    return !environment->reduceMotion() && PanelPresence::shownFor(environment->presence());
}

void KitMotion::updateMoving() {
    const bool wanted = allowed();
    if (wanted == moving_) {
        return;
    }
    // Stored before move() and the signal, so both already see the new value.
    moving_ = wanted;
    move(wanted);
    Q_EMIT movingChanged();
}

void KitMotion::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemParentHasChanged && isComponentComplete()) {
        followEnvironment();
    }
    if (change == ItemSceneChange) {
        // The new window is followed before the check. On leaving a scene there is no window, and
        // allowed() stops the motion.
        followWindow();
        updateMoving();
    }
    if (change == ItemVisibleHasChanged) {
        updateMoving();
    }
}

}  // namespace brimlatch
