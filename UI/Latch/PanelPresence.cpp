#include "UI/Latch/PanelPresence.hpp"

#include <algorithm>

namespace brimlatch::latch {

void PanelPresence::setExpanded(bool expanded) {
    if (expanded == expanded_) {
        return;
    }
    const bool wasShown = shown();
    expanded_ = expanded;
    Q_EMIT isExpandedChanged();
    if (shown() != wasShown) {
        Q_EMIT shownChanged();
    }
}

void PanelPresence::setOnScreen(bool onScreen) {
    if (onScreen == onScreen_) {
        return;
    }
    const bool wasShown = shown();
    onScreen_ = onScreen;
    Q_EMIT isOnScreenChanged();
    if (shown() != wasShown) {
        Q_EMIT shownChanged();
    }
}

void PanelPresence::setHeldTiles(std::optional<QSet<QString>> held) {
    if (held == held_) {
        return;
    }
    held_ = std::move(held);
    Q_EMIT heldTilesChanged();
}

void PanelPresence::holdTile(const QString& id) {
    if (!held_) {
        return;
    }
    held_->insert(id);
    Q_EMIT heldTilesChanged();
}

void PanelPresence::releaseTile(const QString& id) {
    if (!held_) {
        return;
    }
    held_->remove(id);
    Q_EMIT heldTilesChanged();
}

QVariant PanelPresence::heldTilesValue() const {
    if (!held_) {
        return QVariant::fromValue(nullptr);
    }
    QStringList ids(held_->begin(), held_->end());
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace brimlatch::latch
