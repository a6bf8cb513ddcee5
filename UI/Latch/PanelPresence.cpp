/*
 * Keeps the panel's two visibility flags and its set of held tiles, and signals their changes.
 * shown is derived from both flags, so each setter compares it before and after. The lookups at
 * the end turn the recorded frames and the held set into values QML can read.
 */
#include "UI/Latch/PanelPresence.hpp"

#include <algorithm>

namespace brimlatch::latch {

void PanelPresence::setExpanded(bool expanded) {
    if (expanded == expanded_) {
        return;
    }
    // Must be read before the flag changes. Expanding a panel that is off screen signals
    // isExpanded but not shown.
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
    // No hold and an empty hold are different values, so going from one to the other does notify.
    if (held == held_) {
        return;
    }
    held_ = std::move(held);
    Q_EMIT heldTilesChanged();
}

void PanelPresence::holdTile(const QString& id) {
    // Adding a tile does not begin a hold; only setHeldTiles does.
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

namespace {

QVariantMap byName(const QHash<PanelPresence::MorphPart, QRectF>& parts) {
    QVariantMap named;
    for (auto part = parts.begin(); part != parts.end(); ++part) {
        // A new MorphPart needs a case here, or its frame is left out of the map.
        switch (part.key()) {
            case PanelPresence::MorphPart::Title:
                named.insert(QStringLiteral("title"), part.value());
                break;
            case PanelPresence::MorphPart::Mark:
                named.insert(QStringLiteral("mark"), part.value());
                break;
            case PanelPresence::MorphPart::State:
                named.insert(QStringLiteral("state"), part.value());
                break;
        }
    }
    return named;
}

}  // namespace

QVariant PanelPresence::cardFrame(const QString& id) const {
    const auto found = cardFrames.find(id);
    return found == cardFrames.end() ? QVariant() : QVariant(*found);
}

QVariantMap PanelPresence::cardPartFrames(const QString& id) const {
    // An unknown card yields an empty map, and the lookup adds no entry.
    return byName(cardParts.value(id));
}

QVariantMap PanelPresence::pagePartFrames() const {
    return byName(pageParts);
}

QVariant PanelPresence::heldTilesValue() const {
    if (!held_) {
        // Becomes null in QML, where an empty QVariant would read as undefined.
        return QVariant::fromValue(nullptr);
    }
    QStringList ids(held_->begin(), held_->end());
    // QSet has no fixed order; sorting gives equal sets equal lists.
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace brimlatch::latch
