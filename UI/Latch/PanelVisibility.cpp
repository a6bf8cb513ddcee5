/*
 * Tracks which panel window hosts the item and mirrors that window's on-screen flag. The
 * constructor and each scene change go through follow(), which moves the connection to the new
 * panel and then calls read(); after that the panel's notify signal calls read() directly. The
 * flag is reached by property name at run time, so no panel class is needed here.
 */
#include "UI/Latch/PanelVisibility.hpp"

#include <QMetaProperty>
#include <QQuickWindow>

namespace brimlatch::latch {
namespace {

constexpr const char* onScreenProperty = "isOnScreen";

QMetaProperty onScreen(const QWindow* window) {
    const QMetaObject* meta = window->metaObject();
    // A missing property has index -1, which yields an invalid QMetaProperty for isPanel() to
    // reject.
    return meta->property(meta->indexOfProperty(onScreenProperty));
}

}  // namespace

PanelVisibility::PanelVisibility(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, false);
    // Made inside a window already: no scene change will tell of it.
    follow(window());
}

bool PanelVisibility::isPanel(const QWindow* window) {
    if (!window) {
        return false;
    }
    QMetaProperty property = onScreen(window);
    return property.isValid() && property.hasNotifySignal() &&
           property.metaType() == QMetaType::fromType<bool>();
}

void PanelVisibility::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        follow(value.window);
    }
}

void PanelVisibility::follow(QWindow* window) {
    QWindow* panel = isPanel(window) ? window : nullptr;
    if (panel == panel_) {
        return;
    }
    // Dropped first, or the old panel would go on driving read().
    disconnect(watch_);
    panel_ = panel;
    if (panel) {
        // Only this panel's own changes count, never another window's.
        QMetaMethod notify = onScreen(panel).notifySignal();
        // Looked up by its signature text, so read() must stay a slot of that name.
        int slot = metaObject()->indexOfMethod("read()");
        watch_ = connect(panel, notify, this, metaObject()->method(slot));
    }
    Q_EMIT panelChanged();
    read();
}

void PanelVisibility::read() {
    bool visible = panel_ ? onScreen(panel_).read(panel_).toBool() : true;
    if (visible != visible_) {
        visible_ = visible;
        Q_EMIT isVisibleChanged();
    }
}

}  // namespace brimlatch::latch
