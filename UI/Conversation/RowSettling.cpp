#include "UI/Conversation/RowSettling.hpp"

#include <QQuickItem>

namespace brimlatch::conversation {
namespace {

bool placesChildren(const QQuickItem* item) {
    return item->inherits("QQuickBasePositioner") || item->inherits("QQuickLayout");
}

/// Whether anything under `item` placed its children.
bool settleTree(QQuickItem* item) {
    bool placed = false;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        placed |= settleTree(child);
    }
    if (placesChildren(item)) {
        item->ensurePolished();
        placed = true;
    }
    return placed;
}

}  // namespace

void RowSettling::settle(QQuickItem* row) {
    if (row == nullptr) {
        return;
    }
    // The innermost first: an outer column reads the heights its children
    // reached. One more pass takes children a placement has just made
    // visible (a repeater's rows shown by a new width).
    if (settleTree(row)) {
        settleTree(row);
    }
}

}  // namespace brimlatch::conversation
