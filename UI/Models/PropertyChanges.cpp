/*
 * Finds which properties of an object changed by comparing fresh reads with a stored snapshot. The
 * constructor records property and signal indexes along with the values, so `tell()` needs an
 * object of the same class; it renews the snapshot before it emits anything.
 */
#include "UI/Models/PropertyChanges.hpp"

#include <QMetaMethod>
#include <QMetaProperty>

#include <set>

namespace brimlatch {

PropertyChanges::PropertyChanges(const QObject& object) {
    const QMetaObject* meta = object.metaObject();
    // Starting after `QObject`'s own properties leaves out `objectName`.
    for (int index = QObject::staticMetaObject.propertyCount(); index < meta->propertyCount();
         ++index) {
        const QMetaProperty property = meta->property(index);
        if (property.hasNotifySignal()) {
            watched_.push_back({index, property.notifySignalIndex(), property.read(&object)});
        }
    }
}

void PropertyChanges::tell(QObject& object) {
    const QMetaObject* meta = object.metaObject();
    // Every value is taken before any signal runs a binding that reads one.
    std::set<int> signals;
    // The set keeps one entry per signal, however many changed properties share it.
    for (auto& watched : watched_) {
        QVariant now = meta->property(watched.property).read(&object);
        if (now != watched.value) {
            watched.value = std::move(now);
            signals.insert(watched.signal);
        }
    }
    for (const int signal : signals) {
        // A direct call runs the connected handlers before the next signal goes out.
        meta->method(signal).invoke(&object, Qt::DirectConnection);
    }
}

}  // namespace brimlatch
