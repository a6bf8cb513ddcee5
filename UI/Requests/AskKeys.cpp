/*
 * Answers the ask a card shows from key presses and reports whether the key was used. The actions
 * check that the card can take an answer, then the agent's capability and, for allow and option,
 * the kind of ask. The answer goes out through ActionDispatcher under the card's current request
 * id; a refusal returns false before anything is sent.
 */
#include "UI/Requests/AskKeys.hpp"

#include "Actions/Answers/ActionDispatcher.hpp"

namespace brimlatch::requests {

using Control = ActionDispatcher::Control;

void AskKeys::setCard(AskCardState* card) {
    if (card != card_) {
        card_ = card;
        Q_EMIT cardChanged();
    }
}

// Callers rely on this to dereference card_, its session and shownAsk without checking them again.
bool AskKeys::answerable() const {
    return card_ && card_->session() && card_->takesAnswers() && card_->shownAsk().has_value() &&
           card_->notchCanStillAnswer();
}

bool AskKeys::allow() {
    if (!answerable() || !card_->session()->capabilities().canApprove) {
        return false;
    }
    const PendingAsk shown = *card_->shownAsk();
    const auto* permission = shown.status.as<SessionStatus::NeedsPermission>();
    // A plan is approved on its own card, with its own choices.
    if (!permission ||
        (permission->request.tool && permission->request.tool->as<ToolDetail::Plan>())) {
        return false;
    }
    ActionDispatcher::perform(Control::approve(ActionDispatcher::GrantScope::once),
                              *card_->session(), card_->currentRequestID());
    return true;
}

bool AskKeys::deny() {
    if (!answerable() || !card_->session()->capabilities().canDeny) {
        return false;
    }
    ActionDispatcher::perform(Control::deny(), *card_->session(), card_->currentRequestID());
    return true;
}

bool AskKeys::takesOption(int k) const {
    // k is at least 1 past this point, so the unsigned cast below cannot wrap a negative number.
    if (!answerable() || k < 1 || k > lastDigit || !card_->session()->capabilities().canAnswer) {
        return false;
    }
    const PendingAsk shown = *card_->shownAsk();
    const auto* waiting = shown.status.as<SessionStatus::WaitingForInput>();
    if (!waiting || waiting->inquiry.questions.size() != 1) {
        return false;
    }
    const AgentQuestion& question = waiting->inquiry.questions.front();
    return !question.multiSelect && static_cast<std::size_t>(k) <= question.options.size();
}

bool AskKeys::option(int k) {
    if (!takesOption(k)) {
        return false;
    }
    // Keys count from 1 and options from 0: key 2 sends index 1 for the one question.
    ActionDispatcher::perform(Control::answer({{k - 1}}), *card_->session(),
                              card_->currentRequestID());
    return true;
}

}  // namespace brimlatch::requests
