/*
 * Tells the pager of an ask card where the shown ask stands and turns its steps into page changes.
 * The values are computed from the card when read, and the card's changed signal is passed on as
 * this model's own, so QML reads them again. A step goes through the card's pageTo, whose signal
 * then updates the pager.
 */
#include "UI/Requests/AskClusterModel.hpp"

#include <algorithm>

namespace brimlatch::requests {

void AskClusterModel::setCard(AskCardState* card) {
    if (card == card_) {
        return;
    }
    disconnect(cardChanged_);
    card_ = card;
    if (card_) {
        cardChanged_ = connect(card_, &AskCardState::changed, this, &AskClusterModel::changed);
    }
    Q_EMIT changed();
}

std::optional<std::pair<int, int>> AskClusterModel::pagerPosition() const {
    if (!card_) {
        return std::nullopt;
    }
    // The receipt carries its own index and count, so the position holds even if the answered ask
    // has left the pending list.
    if (auto receipt = card_->receipt(); receipt && receipt->ask) {
        if (receipt->pagerCount < 2) {
            return std::nullopt;
        }
        return std::pair{receipt->pagerIndex, receipt->pagerCount};
    }
    const Session* session = card_->session();
    const auto asks =
        session && session->pendingAsks ? *session->pendingAsks : std::vector<PendingAsk>{};
    auto shown = card_->shownAsk();
    if (asks.size() < 2 || !shown) {
        return std::nullopt;
    }
    auto found = std::find_if(asks.begin(), asks.end(),
                              [&](const PendingAsk& ask) { return ask.id == shown->id; });
    if (found == asks.end()) {
        return std::nullopt;
    }
    return std::pair{static_cast<int>(found - asks.begin()), static_cast<int>(asks.size())};
}

bool AskClusterModel::showsAskedAgain() const {
    if (!card_) {
        return false;
    }
    auto ask = card_->currentAsk();
    return ask && ask->askedAgain;
}

int AskClusterModel::index() const {
    auto position = pagerPosition();
    return position ? position->first : 0;
}

int AskClusterModel::count() const {
    auto position = pagerPosition();
    return position ? position->second : 0;
}

// A zero-based index of 1 with a count of 3 gives "2 of 3". With no position it gives "1 of 0", a
// case hasPosition tells apart.
QString AskClusterModel::positionText() const {
    return QStringLiteral("%1 of %2").arg(index() + 1).arg(count());
}

QString AskClusterModel::accessibleLabel() const {
    return QStringLiteral("Request ") + positionText();
}

double AskClusterModel::opacity() const {
    return card_ && card_->showsAnsweredRequest() ? answeredOpacity : 1.0;
}

bool AskClusterModel::takesInput() const {
    return card_ && !card_->hasReceipt();
}

void AskClusterModel::step(int fromIndex, int delta) {
    if (!card_ || !takesInput()) {
        return;
    }
    const Session* session = card_->session();
    // The clamp below needs at least one ask, or its upper bound would be -1.
    if (!session || !session->pendingAsks || session->pendingAsks->empty()) {
        return;
    }
    const auto& asks = *session->pendingAsks;
    const int last = static_cast<int>(asks.size()) - 1;
    // For a pager drawn at index 2 and stepped by +1 when two asks are left, 3 is clamped to 1,
    // the last ask.
    const int target = std::clamp(fromIndex + delta, 0, last);
    card_->pageTo(asks[static_cast<std::size_t>(target)].id);
}

}  // namespace brimlatch::requests
