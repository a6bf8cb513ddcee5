/*
 * Passes a card id down the item tree. An item's chip makes one for the parent item when created
 * or reparented, so a chain reaches up to the root, and a chip takes its own set id or else that
 * of the nearest chip above. A change runs downwards through refresh and refreshBelow, while the
 * open value is read from the shared record.
 */
#include "UI/Card/CardChip.hpp"

#include <QtQml/qqml.h>
#include <QQuickItem>

namespace brimlatch::card {

CardChip::CardChip(QObject* item) : QObject(item), item_(qobject_cast<QQuickItem*>(item)) {
    if (item_) {
        connect(item_, &QQuickItem::parentChanged, this, [this] {
            attachToParent();
            refresh();
        });
        attachToParent();
        refresh();
    }
}

CardChip* CardChip::qmlAttachedProperties(QObject* object) {
    return new CardChip(object);
}

void CardChip::setCard(const QString& card) {
    // An empty string counts as set and shuts out the card above; only resetCard goes back to
    // inheriting.
    local_ = card;
    refresh();
}

void CardChip::resetCard() {
    if (local_) {
        local_.reset();
        refresh();
    }
}

void CardChip::attachToParent() {
    // Every ancestor gets one, so that a card set or reparented anywhere
    // above reaches the chips below.
    if (item_ && item_->parentItem()) {
        qmlAttachedPropertiesObject<CardChip>(item_->parentItem(), true);
    }
}

CardChip* CardChip::parentChip() const {
    for (QQuickItem* above = item_ ? item_->parentItem() : nullptr; above;
         above = above->parentItem()) {
        if (auto* chip =
                qobject_cast<CardChip*>(qmlAttachedPropertiesObject<CardChip>(above, false))) {
            return chip;
        }
    }
    return nullptr;
}

void CardChip::refresh() {
    const CardChip* above = parentChip();
    const QString card = local_ ? *local_ : above ? above->effective_ : QString();
    // An unchanged card ends the walk here, unless its record is gone and must be fetched again.
    if (card == effective_ && (record_ || card.isEmpty())) {
        return;
    }
    // Read before the record is swapped, so that the swap emits openChanged only when the value
    // differs.
    const int wasOpen = open();
    effective_ = card;
    disconnect(followed_);
    record_ = card.isEmpty() ? nullptr : HeaderChips::shared().record(card);
    if (record_) {
        followed_ = connect(record_, &HeaderChipCard::openChanged, this, &CardChip::openChanged);
    }
    Q_EMIT cardChanged();
    if (open() != wasOpen) {
        Q_EMIT openChanged();
    }
    if (item_) {
        refreshBelow(item_);
    }
}

void CardChip::refreshBelow(QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
        if (auto* chip =
                qobject_cast<CardChip*>(qmlAttachedPropertiesObject<CardChip>(child, false))) {
            // The search stops at this chip, as its own refresh goes on below when its card
            // changes.
            chip->refresh();
        } else {
            refreshBelow(child);
        }
    }
}

}  // namespace brimlatch::card
