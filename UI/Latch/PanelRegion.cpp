#include "UI/Latch/PanelRegion.hpp"

#include <QQuickWindow>

#include "UI/Latch/PanelRegions.hpp"

namespace brimlatch::latch {

PanelRegion::PanelRegion(QQuickItem* parent) : QQuickItem(parent) {}

PanelRegion::~PanelRegion() {
    QObject::disconnect(frames_);
    if (regions_) {
        regions_->report(this, popup_, nullptr);
    }
}

void PanelRegion::setPopup(bool popup) {
    if (popup_ == popup) {
        return;
    }
    popup_ = popup;
    Q_EMIT popupChanged();
    refresh();
}

void PanelRegion::setSharedAcrossPanels(bool shared) {
    if (sharedAcrossPanels_ == shared) {
        return;
    }
    sharedAcrossPanels_ = shared;
    Q_EMIT sharedAcrossPanelsChanged();
}

void PanelRegion::refresh() {
    if (!regions_) {
        return;
    }
    if (!isVisible() || width() <= 0 || height() <= 0) {
        regions_->report(this, popup_, nullptr);
        return;
    }
    // Mapped through every transform above it: a swelling or growing
    // column is reported as large as it is drawn.
    const QRectF frame = mapRectToScene(QRectF(0, 0, width(), height()));
    regions_->report(this, popup_, &frame);
}

void PanelRegion::attach(QQuickWindow* window) {
    QObject::disconnect(frames_);
    if (regions_) {
        regions_->report(this, popup_, nullptr);
    }
    regions_ = PanelRegions::of(window);
    if (window) {
        // The items around it move without telling it (a parent's scale, a
        // popup placed anew): every frame drawn is looked at.
        frames_ = connect(window, &QQuickWindow::afterAnimating, this, &PanelRegion::refresh);
    }
    refresh();
}

void PanelRegion::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        attach(value.window);
    } else if (change == ItemVisibleHasChanged) {
        refresh();
    }
}

void PanelRegion::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    refresh();
}

}  // namespace brimlatch::latch
