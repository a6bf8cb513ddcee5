// Looking items up by name down a Qt Quick visual tree, where the items a
// repeater or a loader makes live (they are not their creator's QObject
// children, so findChild misses them).
#pragma once

#include <QList>
#include <QQuickItem>
#include <QString>

namespace brimlatch::testing {

enum class ItemVisibility { any, shownOnly };

/// The first item named `name` at or below `item`, depth first.
inline QQuickItem* findItem(QQuickItem* item, const QString& name,
                            ItemVisibility visibility = ItemVisibility::any) {
    if (!item || (visibility == ItemVisibility::shownOnly && !item->isVisible())) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name, visibility)) {
            return found;
        }
    }
    return nullptr;
}

/// Every shown item named `name` at or below `item`, depth first.
inline QList<QQuickItem*> shownItems(QQuickItem* item, const QString& name) {
    QList<QQuickItem*> found;
    if (!item || !item->isVisible()) {
        return found;
    }
    if (item->objectName() == name) {
        found.append(item);
    }
    for (QQuickItem* child : item->childItems()) {
        found.append(shownItems(child, name));
    }
    return found;
}

}  // namespace brimlatch::testing
