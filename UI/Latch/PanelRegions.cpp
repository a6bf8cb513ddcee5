/*
 * Keeps, for one window, the frames its PanelRegion items report, and tells surfaces from popups.
 * Items call report with a frame, or with null once they are not drawn; the matching signal
 * follows only when something changed. dismissPopups works the other way and signals the items.
 */
#include "UI/Latch/PanelRegions.hpp"

#include <QQuickWindow>

#include "UI/Latch/PanelRegion.hpp"

namespace brimlatch::latch {

PanelRegions::PanelRegions(QQuickWindow* window) : QObject(window) {}

PanelRegions* PanelRegions::of(QQuickWindow* window) {
    if (!window) {
        return nullptr;
    }
    if (auto* existing = window->findChild<PanelRegions*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    // The window is the parent, so it owns the object and later calls find this one.
    return new PanelRegions(window);
}

std::vector<QRectF> PanelRegions::surfaces() const {
    std::vector<QRectF> frames;
    for (const Entry& entry : entries_) {
        if (!entry.popup) {
            frames.push_back(entry.frame);
        }
    }
    return frames;
}

std::vector<QRectF> PanelRegions::popups() const {
    std::vector<QRectF> frames;
    for (const Entry& entry : entries_) {
        if (entry.popup) {
            frames.push_back(entry.frame);
        }
    }
    return frames;
}

bool PanelRegions::hasPopups() const {
    for (const Entry& entry : entries_) {
        if (entry.popup) {
            return true;
        }
    }
    return false;
}

void PanelRegions::dismissPopups(bool sparingShared) {
    // Closing one popup may show or hide another: ask the ones shown now.
    std::vector<QPointer<PanelRegion>> shown;
    for (const Entry& entry : entries_) {
        if (entry.popup && !(sparingShared && entry.region && entry.region->sharedAcrossPanels())) {
            shown.push_back(entry.region);
        }
    }
    // Emits from a copy because a handler may hide its item, which reports back and alters
    // entries_ during the loop. The QPointer turns null if a handler deletes a later region.
    for (const auto& region : shown) {
        if (region) {
            Q_EMIT region->dismissed();
        }
    }
}

void PanelRegions::report(PanelRegion* region, bool popup, const QRectF* frame) {
    auto found = entries_.find(region);
    if (!frame) {
        if (found == entries_.end()) {
            return;
        }
        // Uses the stored kind, read before the erase: the item may have switched kind since, and
        // the list it leaves is the one that changed.
        const bool wasPopup = found->popup;
        entries_.erase(found);
        Q_EMIT(wasPopup ? popupsChanged() : surfacesChanged());
        return;
    }
    // Items report on every frame drawn, so without this check the signals would fire each time.
    if (found != entries_.end() && found->popup == popup && found->frame == *frame) {
        return;
    }
    const bool kindChanged = found != entries_.end() && found->popup != popup;
    entries_.insert(region, Entry{region, popup, *frame});
    if (kindChanged) {
        // The item left one list and joined the other, so both changed.
        Q_EMIT surfacesChanged();
        Q_EMIT popupsChanged();
        return;
    }
    Q_EMIT(popup ? popupsChanged() : surfacesChanged());
}

}  // namespace brimlatch::latch
