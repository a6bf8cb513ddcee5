/*
 * Passes design values down the item tree, with one attached object per item. Each object keeps
 * the values set on it in local_ and the values in force in effective_, and the getters read the
 * latter. A set, a reset or a new parent leads to a refresh, which picks the local value, then the
 * nearest environment above, then the default. Changed keys are signalled, and the refresh then
 * goes on to the environments below. Parents are attached before a refresh, so that there is
 * something above to inherit from.
 */
#include "UI/Latch/LatchEnvironment.hpp"

#include <QtQml/qqml.h>
#include <QQuickItem>

namespace brimlatch::latch {

// The environment is a QObject child of the object it is attached to, so it is destroyed with it.
// An object that is not a QQuickItem leaves item_ null: it inherits nothing and works from local
// values and defaults.
LatchEnvironment::LatchEnvironment(QObject* item)
    : QObject(item), item_(qobject_cast<QQuickItem*>(item)) {
    // Filled before the first refresh, which compares against these values and so signals just the
    // keys that differ from their defaults.
    for (int key = 0; key < KeyCount; ++key) {
        effective_[key] = defaultValue(static_cast<Key>(key));
    }
    if (item_) {
        // The new parent may have no environment yet, so it is attached first; the refresh then
        // inherits through it.
        connect(item_, &QQuickItem::parentChanged, this, [this] {
            attachToParent();
            refresh();
        });
        attachToParent();
        refresh();
    }
}

LatchEnvironment* LatchEnvironment::qmlAttachedProperties(QObject* object) {
    return new LatchEnvironment(object);
}

LatchEnvironment* LatchEnvironment::of(QQuickItem* item) {
    return qobject_cast<LatchEnvironment*>(
        qmlAttachedPropertiesObject<LatchEnvironment>(item, true));
}

// The values at the top of a tree, where nothing is set. An invalid lit value means no lit tile.
QVariant LatchEnvironment::defaultValue(Key key) {
    switch (key) {
        case LitKey:
            return {};
        case ScaleKey:
            return 1.0;
        case GlassKey:
            return QString();
        case SolidityKey:
            return 0.5;
        case WidthKey:
            return 760.0;
        case CeilingKey:
            return 560.0;
        case PresenceKey:
            // Typed as QObject*, the same type that setPresence stores, so setting a null presence
            // over the default is no change.
            return QVariant::fromValue<QObject*>(nullptr);
        case MotionKey:
            return false;
        case TravellingCardKey:
            return QString();
        case HeaderTravellingKey:
            return false;
        case PageRevealedKey:
            return true;
        case KeyCount:
            break;
    }
    return {};
}

std::optional<LitTile> LatchEnvironment::lit() const {
    const QVariant& fill = effective_[LitKey];
    if (!fill.isValid()) {
        return std::nullopt;
    }
    return LitTile::forSignal(fill.value<QColor>());
}

QVariant LatchEnvironment::litTile() const {
    const QVariant& fill = effective_[LitKey];
    // A null variant reaches QML as null; an invalid one would read as undefined.
    return fill.isValid() ? fill : QVariant::fromValue(nullptr);
}

// The invalid variant stored for "no colour" still fills the local slot, so it hides a lit tile
// from above. Resetting empties the slot instead, and the item inherits again.
void LatchEnvironment::setLitTile(const QVariant& signal) {
    // Anything that is not a colour (null above all) ends a lit tile here.
    QColor colour;
    if (signal.isValid() && !signal.isNull() && signal.canConvert<QColor>()) {
        colour = signal.value<QColor>();
    }
    set(LitKey, colour.isValid() ? QVariant(colour.toRgb()) : QVariant());
}

QColor LatchEnvironment::litFill() const {
    const auto tile = lit();
    return tile ? tile->fill : QColor();
}

QColor LatchEnvironment::litInk() const {
    const auto tile = lit();
    return tile ? tile->ink : QColor();
}

// Kept outside the key arrays because it is not inherited, so no refresh is needed. One signal
// serves both signalColour and signalInk.
void LatchEnvironment::setSignalColour(const QColor& colour) {
    if (colour == signalColour_) {
        return;
    }
    signalColour_ = colour;
    Q_EMIT signalInkChanged();
}

void LatchEnvironment::set(Key key, const QVariant& value) {
    local_[key] = value;
    refresh();
}

// With no local value the inherited one is already in force, so there is nothing to refresh.
void LatchEnvironment::unset(Key key) {
    if (!local_[key]) {
        return;
    }
    local_[key].reset();
    refresh();
}

void LatchEnvironment::attachToParent() {
    // Every ancestor gets an environment of its own, so that reparenting an
    // item anywhere above reaches the readers below it.
    if (item_ && item_->parentItem()) {
        // Called for its side effect: creating the parent's environment runs this same step for
        // the grandparent, and so on up to the root.
        of(item_->parentItem());
    }
}

// Looks up without creating (the false argument) and returns the nearest environment above, or
// null at the top.
LatchEnvironment* LatchEnvironment::parentEnvironment() const {
    for (QQuickItem* above = item_ ? item_->parentItem() : nullptr; above;
         above = above->parentItem()) {
        if (auto* environment = qobject_cast<LatchEnvironment*>(
                qmlAttachedPropertiesObject<LatchEnvironment>(above, false))) {
            return environment;
        }
    }
    return nullptr;
}

void LatchEnvironment::refresh() {
    const LatchEnvironment* above = parentEnvironment();
    bool changed = false;
    for (int index = 0; index < KeyCount; ++index) {
        const auto key = static_cast<Key>(index);
        QVariant value = local_[key] ? *local_[key]
                         : above     ? above->effective_[key]
                                     : defaultValue(key);
        // QVariant can call values of different numeric types equal, such as int 1 and double 1.0,
        // so the type is compared as well.
        if (value != effective_[key] || value.metaType() != effective_[key].metaType()) {
            // Stored before the signal goes out, so that a handler reading the property gets the
            // new value.
            effective_[key] = std::move(value);
            notify(key);
            changed = true;
        }
    }
    // Items below depend on this one only through effective_, so an unchanged result ends the walk
    // here.
    if (changed && item_) {
        refreshBelow(item_);
    }
}

// Stops at the first environment on each branch, since its own refresh carries on below it if
// something changed; items without one are walked through.
void LatchEnvironment::refreshBelow(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (auto* environment = qobject_cast<LatchEnvironment*>(
                qmlAttachedPropertiesObject<LatchEnvironment>(child, false))) {
            environment->refresh();
        } else {
            refreshBelow(child);
        }
    }
}

void LatchEnvironment::notify(Key key) {
    switch (key) {
        // The ink of a signal-coloured mark depends on the lit tile too, so both signals go out.
        case LitKey:
            Q_EMIT litTileChanged();
            Q_EMIT signalInkChanged();
            break;
        case ScaleKey:
            Q_EMIT textScaleChanged();
            break;
        case GlassKey:
            Q_EMIT panelGlassChanged();
            break;
        case SolidityKey:
            Q_EMIT glassSolidityChanged();
            break;
        case WidthKey:
            Q_EMIT panelContentWidthChanged();
            break;
        case CeilingKey:
            Q_EMIT panelListCeilingChanged();
            break;
        case PresenceKey:
            Q_EMIT presenceChanged();
            break;
        case MotionKey:
            Q_EMIT reduceMotionChanged();
            break;
        case TravellingCardKey:
            Q_EMIT travellingCardChanged();
            break;
        case HeaderTravellingKey:
            Q_EMIT headerTravellingChanged();
            break;
        case PageRevealedKey:
            Q_EMIT pageRevealedChanged();
            break;
        case KeyCount:
            break;
    }
}

}  // namespace brimlatch::latch
