/*
 * Turns the session behind a card state into dock words, colours and an opacity, worked out afresh
 * on each read. A single signal serves all the properties: the card's own signal is forwarded
 * through it, so a card update makes bindings read everything again. The lit flag, lit colour,
 * badge symbol and short word derive from the dot colour, while the label comes from the shown
 * status.
 */
#include "UI/Card/DockLine.hpp"

#include "Core/Session/HostPromptApproval.hpp"
#include "UI/Card/SessionSignal.hpp"

namespace brimlatch::card {

void DockLine::setCard(requests::AskCardState* card) {
    if (card == card_) {
        return;
    }
    // The old card must be let go first, or its later changes would still be announced here.
    disconnect(cardChanged_);
    card_ = card;
    if (card_) {
        cardChanged_ = connect(card_, &requests::AskCardState::changed, this, &DockLine::changed);
    }
    Q_EMIT changed();
}

std::string DockLine::label(const SessionStatus& status, const std::optional<NextStepBox>& next) {
    using Case = SessionStatus::Case;
    switch (status.kind()) {
        case Case::needsPermission: {
            const auto& tool = status.as<SessionStatus::NeedsPermission>()->request.tool;
            return tool && tool->as<ToolDetail::Plan>() ? "Plan ready for your review"
                                                        : "Needs your approval";
        }
        case Case::waitingForInput:
            return "A question for you";
        case Case::waitingInHost: {
            const HostPrompt& prompt = status.as<SessionStatus::WaitingInHost>()->prompt;
            return (isApprovalPrompt(prompt) ? "Needs your approval in " : "Waiting for you in ") +
                   prompt.hostName;
        }
        case Case::failed:
            return "The turn failed";
        case Case::done:
            // A finished session counts as asking only if its box has an ask or at least one
            // reply; a box with neither still reads as plain waiting.
            return next && (next->ask || !next->replies().empty()) ? "A question for you"
                                                                   : "Waiting for you";
        case Case::working:
        case Case::idle:
        case Case::ended:
            return "Waiting for you";
    }
    return "Waiting for you";
}

QString DockLine::label() const {
    const Session* session = card_ ? card_->session() : nullptr;
    if (!session) {
        return {};
    }
    return QString::fromStdString(label(card_->shownStatus(), session->nextStep));
}

QColor DockLine::dotColour() const {
    const Session* session = card_ ? card_->session() : nullptr;
    if (!session) {
        return SessionSignal::endedGrey();
    }
    // The other branch reads the session itself, so an answered request takes its colour from the
    // status still shown.
    if (card_->showsAnsweredRequest()) {
        return dotColor(card_->shownStatus());
    }
    return signalColor(*session);
}

QColor DockLine::shownDotColour() const {
    return card_ && card_->session() ? dotColor(card_->shownStatus()) : SessionSignal::endedGrey();
}

// Lit is decided by comparing colours, so it depends on dotColour returning exactly one of these
// two constants. The session test keeps an empty dock unlit whatever grey it gets.
bool DockLine::isLit() const {
    const QColor dot = dotColour();
    return card_ && card_->session() &&
           (dot == SessionSignal::approval() || dot == SessionSignal::question());
}

QColor DockLine::litColour() const {
    return isLit() ? dotColour() : QColor(Qt::transparent);
}

// Every colour but the question's gives the hand, even the grey of a dock without a session, so
// the symbol alone does not tell that the card is lit.
QString DockLine::badgeSymbol() const {
    return dotColour() == SessionSignal::question() ? "questionmark.bubble.fill"
                                                    : "hand.raised.fill";
}

QString DockLine::shortWord() const {
    return dotColour() == SessionSignal::question() ? "Question" : "Needs you";
}

double DockLine::statusOpacity() const {
    return card_ && card_->showsAnsweredRequest() ? 0.38 : 1.0;
}

}  // namespace brimlatch::card
