/*
 * Turns the model's change reports into Qt signals and answers the property reads that need more
 * than a plain forward. Reads go to the model on demand, while changes arrive through one
 * subscription that ends in told(). Strip state and strip position are compared with the values
 * last told, because several model properties feed them. Each report also refreshes whether the
 * companion counts as on screen.
 */
#include "Windows/ViewModel/NotchViewModelBridge.hpp"

namespace brimlatch {

// The told values are computed by calling stripState() and stripPosition(), which read model_, so
// model_ has to be initialised before them.
NotchViewModelBridge::NotchViewModelBridge(NotchViewModel& model, QObject* parent)
    : QObject(parent),
      model_(model),
      companionDirector_(new CharacterDirectorModel(model.store(), this)),
      toldStripState_(stripState()),
      toldStripPosition_(stripPosition()) {
    connection_ =
        model_.changed().connect([this](NotchViewModel::Property property) { told(property); });
    // told() runs on changes alone, so the director needs its starting value here.
    companionDirector_->setOnScreen(companionIsSeen());
}

// With hidesBarMarks set, a collapsed panel gives false, but an expanded one gives true as long as
// no announcement shows.
bool NotchViewModelBridge::companionIsSeen() const {
    // The bar's own contents, the companion among them, are cleared while an
    // announcement gathers and covered while it plays.
    const bool cleared =
        model_.hidesBarMarks() && model_.presentation() == PanelPresentation::collapsed;
    return !cleared && !model_.showsAnnouncement();
}

void NotchViewModelBridge::told(NotchViewModel::Property property) {
    using P = NotchViewModel::Property;
    // Done for every property, since presentation, hidesBarMarks and showsAnnouncement all feed
    // the answer, and before the switch, so handlers of the signals below find the director up to
    // date.
    companionDirector_->setOnScreen(companionIsSeen());
    switch (property) {
        case P::presentation:
            Q_EMIT presentationChanged();
            break;
        case P::collapsedWidth:
            Q_EMIT collapsedWidthChanged();
            break;
        case P::isHovering:
            Q_EMIT isHoveringChanged();
            break;
        case P::isClickOpen:
            Q_EMIT isClickOpenChanged();
            break;
        case P::holdOpen:
            Q_EMIT holdOpenChanged();
            break;
        case P::isPointerOnBar:
            Q_EMIT isPointerOnBarChanged();
            break;
        case P::expandedHeight:
            Q_EMIT expandedHeightChanged();
            break;
        case P::sheetHeight:
            Q_EMIT sheetHeightChanged();
            break;
        case P::sheetContent:
            Q_EMIT sheetContentChanged();
            break;
        case P::markedRead:
            Q_EMIT canUndoMarkAllReadChanged();
            break;
        case P::showsAnnouncement:
            Q_EMIT showsAnnouncementChanged();
            break;
        case P::hidesBarMarks:
            Q_EMIT hidesBarMarksChanged();
            break;
        case P::isAnnouncementPaused:
            Q_EMIT isAnnouncementPausedChanged();
            break;
        case P::announcementHasNext:
            Q_EMIT announcementHasNextChanged();
            break;
        case P::announcementHasUrgent:
            Q_EMIT announcementHasUrgentChanged();
            break;
        case P::pointerInside:
            Q_EMIT pointerInsideChanged();
            break;
        // A drag from 0.4 to 0.5 changes the strip but leaves its state at Dragging, so just
        // stripPositionChanged goes out.
        case P::strip:
        case P::storedStripPosition:
        case P::edgeBase: {
            const auto state = stripState();
            if (state != toldStripState_) {
                // Stored before the signal, so a handler that causes another report is compared
                // with the new value.
                toldStripState_ = state;
                Q_EMIT stripStateChanged();
            }
            const double position = stripPosition();
            if (position != toldStripPosition_) {
                toldStripPosition_ = position;
                Q_EMIT stripPositionChanged();
            }
            break;
        }
        // No Qt property exposes these two. Naming them, with no default case, lets the compiler
        // warn when a new property is left out.
        case P::hoveredStripBrand:
        case P::announcementPhase:
            break;
    }
}

NotchViewModelBridge::Presentation NotchViewModelBridge::presentation() const {
    switch (model_.presentation()) {
        case PanelPresentation::collapsed:
            return Presentation::Collapsed;
        case PanelPresentation::peeking:
            return Presentation::Peeking;
        case PanelPresentation::expanded:
            return Presentation::Expanded;
    }
    // Reached just for a value outside the enumerators.
    return Presentation::Collapsed;
}

double NotchViewModelBridge::sheetResponse() const {
    const auto& motion = model_.sheetHeightMotion();
    return motion ? motion->response : 0;
}

// Without a motion this gives 1, paired with the response of 0 above.
double NotchViewModelBridge::sheetDamping() const {
    const auto& motion = model_.sheetHeightMotion();
    return motion ? motion->dampingFraction : 1;
}

bool NotchViewModelBridge::isSpotlight() const {
    return std::holds_alternative<SheetContent::spotlight>(model_.sheetContent().value);
}

QStringList NotchViewModelBridge::sheetIDs() const {
    const auto& content = model_.sheetContent().value;
    // Both branches are vectors of strings inside the model, so ids refers to them without a copy.
    // The check keeps std::get from throwing on the wrong alternative.
    const auto& ids = std::holds_alternative<SheetContent::spotlight>(content)
                          ? std::get<SheetContent::spotlight>(content).ids
                          : std::get<SheetContent::list>(content).pinned;
    QStringList list;
    for (const auto& id : ids) {
        list.append(QString::fromStdString(id));
    }
    return list;
}

NotchViewModelBridge::StripState NotchViewModelBridge::stripState() const {
    const auto& strip = model_.strip();
    if (strip.is<StripInteraction::dwelling>()) {
        return StripState::Dwelling;
    }
    if (strip.is<StripInteraction::pressed>()) {
        return StripState::Pressed;
    }
    if (strip.is<StripInteraction::dragging>()) {
        return StripState::Dragging;
    }
    if (strip.is<StripInteraction::open>()) {
        return StripState::Open;
    }
    return StripState::Idle;
}

double NotchViewModelBridge::stripPosition() const {
    // During a drag edge() carries the live position. A model without an edge falls back to the
    // stored one.
    const auto edge = model_.edge();
    return edge ? edge->position : model_.storedStripPosition();
}

void NotchViewModelBridge::chooseFilter(const QString& filter) {
    // The match is exact and case-sensitive, so "Unread" selects all sessions.
    model_.chooseFilter(filter == QStringLiteral("unread") ? SessionFilter::unread
                                                           : SessionFilter::all);
}

}  // namespace brimlatch
