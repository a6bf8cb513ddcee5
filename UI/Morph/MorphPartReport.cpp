/*
 * Feeds the panel's presence with the frames the morph flies between, and blanks a wrapped part
 * while its copy travels. Both items begin tracking in componentComplete, when they look up the
 * LatchEnvironment and create a SheetSpaceFrame whose callback writes into the presence.
 * MorphPartReport tracks itself and files its frame under its owner and part; CardFrameReport
 * tracks its parent item and files that under the card's id. A changed key or a newly arrived
 * presence asks the tracker to report again, since the geometry itself may not have moved.
 */
#include "UI/Morph/MorphPartReport.hpp"

#include "UI/Latch/LatchEnvironment.hpp"
#include "UI/Morph/SheetSpaceFrame.hpp"

namespace brimlatch::latch {

MorphPartReport::MorphPartReport(QQuickItem* parent) : QQuickItem(parent) {}

MorphPartReport::~MorphPartReport() = default;

// The part is the key the frame is stored under, so a change has to store the frame again. The
// opacity does not depend on it and is left alone.
void MorphPartReport::setPart(PanelPresence::MorphPart part) {
    if (part != part_) {
        part_ = part;
        Q_EMIT reportChanged();
        // Still null while QML assigns the initial properties; componentComplete creates the
        // tracker and makes the first report.
        if (frame_) {
            frame_->report();
        }
    }
}

void MorphPartReport::setOwner(Owner owner) {
    if (owner != owner_) {
        owner_ = owner;
        Q_EMIT reportChanged();
        applyOpacity();
        if (frame_) {
            frame_->report();
        }
    }
}

void MorphPartReport::setCardID(const QString& id) {
    if (id != cardID_) {
        cardID_ = id;
        Q_EMIT reportChanged();
        applyOpacity();
        if (frame_) {
            frame_->report();
        }
    }
}

double MorphPartReport::partOpacity(Owner owner, const QString& cardID,
                                    const QString& travellingCard, bool headerTravelling) {
    switch (owner) {
        case Owner::Card:
            // The test for an empty travelling card matters: without it a part whose cardID is not
            // set yet would match "no card travels" and vanish.
            return !travellingCard.isEmpty() && travellingCard == cardID ? 0 : 1;
        case Owner::Page:
            return headerTravelling ? 0 : 1;
        case Owner::None:
            break;
    }
    return 1;
}

void MorphPartReport::componentComplete() {
    QQuickItem::componentComplete();
    // The environment is looked up only now, when the item has its place in the tree and its
    // initial properties. Setters that ran earlier found environment_ null and skipped the
    // opacity, so it is applied below.
    environment_ = LatchEnvironment::of(this);
    connect(environment_, &LatchEnvironment::travellingCardChanged, this,
            &MorphPartReport::applyOpacity);
    connect(environment_, &LatchEnvironment::headerTravellingChanged, this,
            &MorphPartReport::applyOpacity);
    // A presence arriving later gets the frame too.
    connect(environment_, &LatchEnvironment::presenceChanged, this, [this] {
        if (frame_) {
            frame_->report();
        }
    });
    applyOpacity();
    // Takes the child's size before tracking starts; children added during construction have
    // already passed through itemChange, and a repeat for the same child returns early.
    followChild();
    frame_ =
        std::make_unique<SheetSpaceFrame>(this, [this](const QRectF& frame) { record(frame); });
    frame_->refresh();
}

void MorphPartReport::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) {
        followChild();
    }
}

// Keeps the implicit size equal to that of the first child. Adding a second child changes nothing,
// while removing the first makes the next one the source, or gives size 0 if none is left.
void MorphPartReport::followChild() {
    const auto children = childItems();
    QQuickItem* child = children.isEmpty() ? nullptr : children.first();
    if (child == child_) {
        return;
    }
    // The old child may live on elsewhere, and its size changes must no longer resize this item.
    for (const auto& connection : childConnections_) {
        disconnect(connection);
    }
    childConnections_.clear();
    child_ = child;
    if (!child) {
        setImplicitSize(0, 0);
        return;
    }
    const auto follow = [this] {
        if (child_) {
            setImplicitSize(child_->implicitWidth(), child_->implicitHeight());
        }
    };
    for (const auto signal :
         {&QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged}) {
        childConnections_.push_back(connect(child, signal, this, follow));
    }
    follow();
}

void MorphPartReport::applyOpacity() {
    if (!environment_) {
        return;
    }
    setOpacity(partOpacity(owner_, cardID_, environment_->travellingCard(),
                           environment_->headerTravelling()));
}

void MorphPartReport::record(const QRectF& frame) {
    PanelPresence* presence = environment_ ? environment_->presence() : nullptr;
    if (!presence) {
        return;
    }
    switch (owner_) {
        case Owner::Card:
            // Without an id the frame would be filed under an empty key, as though a card had that
            // id. setCardID reports again once the id is known.
            if (!cardID_.isEmpty()) {
                presence->cardParts[cardID_].insert(part_, frame);
            }
            break;
        case Owner::Page:
            presence->pageParts.insert(part_, frame);
            break;
        case Owner::None:
            break;
    }
}

CardFrameReport::CardFrameReport(QQuickItem* parent) : QQuickItem(parent) {}

CardFrameReport::~CardFrameReport() = default;

void CardFrameReport::setCardID(const QString& id) {
    if (id != cardID_) {
        cardID_ = id;
        Q_EMIT cardIDChanged();
        if (frame_) {
            frame_->report();
        }
    }
}

void CardFrameReport::componentComplete() {
    QQuickItem::componentComplete();
    connect(LatchEnvironment::of(this), &LatchEnvironment::presenceChanged, this, [this] {
        if (frame_) {
            frame_->report();
        }
    });
    follow();
}

void CardFrameReport::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The parent is also set while the item is being created; tracking then waits for
    // componentComplete, which calls follow itself.
    if (change == ItemParentHasChanged && isComponentComplete()) {
        follow();
    }
}

void CardFrameReport::follow() {
    QQuickItem* card = parentItem();
    if (!card) {
        frame_.reset();
        return;
    }
    // A new parent needs a new tracker, and the assignment destroys the one bound to the old
    // parent. The callback asks for the presence on each report, so it uses the current one rather
    // than the one present when tracking began.
    frame_ = std::make_unique<SheetSpaceFrame>(card, [this](const QRectF& frame) {
        PanelPresence* presence = LatchEnvironment::of(this)->presence();
        if (presence && !cardID_.isEmpty()) {
            presence->reportCardFrame(cardID_, frame);
        }
    });
    frame_->refresh();
}

}  // namespace brimlatch::latch
