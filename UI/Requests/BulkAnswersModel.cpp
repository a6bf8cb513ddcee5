/*
 * Answers a session's permission requests together, denying them in one step or allowing them in
 * two. allowAll stores the ids of the moment as the card's cover, and confirm later approves those
 * still live; denyAll sends straight away. The cover lives in the card, which drops it when its
 * receipt changes, and the card's changed signal is passed on to QML.
 */
#include "UI/Requests/BulkAnswersModel.hpp"

#include "Actions/Answers/ActionDispatcher.hpp"

namespace brimlatch::requests {

namespace {

std::vector<std::string> idsOf(const std::vector<PendingAsk>& asks) {
    std::vector<std::string> ids;
    ids.reserve(asks.size());
    for (const auto& ask : asks) {
        ids.push_back(ask.id);
    }
    return ids;
}

}  // namespace

void BulkAnswersModel::setCard(AskCardState* card) {
    if (card == card_) {
        return;
    }
    disconnect(cardChanged_);
    card_ = card;
    if (card_) {
        cardChanged_ = connect(card_, &AskCardState::changed, this, &BulkAnswersModel::changed);
    }
    Q_EMIT changed();
}

std::vector<PendingAsk> BulkAnswersModel::asks() const {
    const Session* session = card_ ? card_->session() : nullptr;
    return session ? session->bulkAnswerableAsks() : std::vector<PendingAsk>{};
}

bool BulkAnswersModel::hasButtons() const {
    const Session* session = card_ ? card_->session() : nullptr;
    if (!session) {
        return false;
    }
    const auto can = session->capabilities();
    // Both capabilities are needed, since the two buttons come as a pair.
    return can.canApprove && can.canDeny;
}

QStringList BulkAnswersModel::covered() const {
    QStringList ids;
    if (card_) {
        if (auto asks = card_->coveredAsks()) {
            for (const auto& ask : *asks) {
                ids.append(QString::fromStdString(ask.id));
            }
        }
    }
    return ids;
}

bool BulkAnswersModel::pressable() const {
    return card_ && shown() && hasButtons() && card_->takesAnswers();
}

void BulkAnswersModel::allowAll() {
    if (!pressable()) {
        return;
    }
    // The ids are fixed at this press, so a request that arrives while the list is open is not
    // allowed with the others.
    card_->setCoverIDs(idsOf(asks()));
}

void BulkAnswersModel::denyAll() {
    if (!pressable()) {
        return;
    }
    ActionDispatcher::performMany(ActionDispatcher::Control::deny(), *card_->session(),
                                  idsOf(asks()), false);
}

void BulkAnswersModel::confirm() {
    // Unlike pressable, this sets no minimum of two: with three requests covered and one still
    // live, that one can still be confirmed.
    if (!card_ || !card_->session() || !card_->takesAnswers()) {
        return;
    }
    auto covered = card_->coveredAsks();
    if (!covered) {
        return;
    }
    ActionDispatcher::performMany(
        ActionDispatcher::Control::approve(ActionDispatcher::GrantScope::once), *card_->session(),
        idsOf(*covered), false);
}

void BulkAnswersModel::cancel() {
    if (card_) {
        // Removes the cover without sending an answer, so the requests stay pending.
        card_->setCoverIDs(std::nullopt);
    }
}

}  // namespace brimlatch::requests
