/*
 * Answers the request controls' questions by passing them on to the card's model, and sends
 * paging, covers and jumps back the same way. The model is held by a QPointer, so it reads as null
 * once destroyed; the getters then give none, false, idle or a fixed key. setModel joins the
 * model's signals into the one changed signal that the controls can follow.
 */
#include "UI/Card/CardAskState.hpp"

#include "Actions/Landing/JumpController.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Card/SessionSignal.hpp"

namespace brimlatch::card {

void CardAskState::setModel(SessionCardModel* model) {
    if (model == model_) {
        return;
    }
    // The old model's connections go first; otherwise it would keep firing changed for a card that
    // no longer shows it.
    for (const auto& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    model_ = model;
    if (model_) {
        for (auto signal :
             {&SessionCardModel::changed, &SessionCardModel::viewStateChanged,
              &SessionCardModel::inputsChanged, &SessionCardModel::presentationChanged,
              &SessionCardModel::sessionIDChanged}) {
            connections_.push_back(connect(model_, signal, this, &AskCardState::changed));
        }
    }
    Q_EMIT modelChanged();
    Q_EMIT changed();
}

QColor CardAskState::shownDotColour() const {
    return session() ? dotColor(shownStatus()) : SessionSignal::endedGrey();
}

const Session* CardAskState::session() const {
    return model_ ? model_->session() : nullptr;
}

std::optional<AnswerReceipt> CardAskState::receipt() const {
    return model_ ? model_->receipt() : std::nullopt;
}

std::optional<PendingAsk> CardAskState::shownAsk() const {
    return model_ ? model_->shownAsk() : std::nullopt;
}

bool CardAskState::showsAnsweredRequest() const {
    return model_ && model_->showsAnsweredRequest();
}

std::string CardAskState::askKey() const {
    return model_ ? model_->askKeyText() : statusKey;
}

bool CardAskState::isArmed() const {
    return model_ && model_->isArmed();
}

std::optional<std::vector<PendingAsk>> CardAskState::coveredAsks() const {
    return model_ ? model_->coveredAsks() : std::nullopt;
}

std::optional<PendingAsk> CardAskState::currentAsk() const {
    return model_ ? model_->currentAsk() : std::nullopt;
}

SessionStatus CardAskState::shownStatus() const {
    auto described = model_ ? model_->describedStatus() : std::nullopt;
    // Idle stands in both for no model and for a model that has no status to describe.
    return described ? *described : SessionStatus::idle();
}

std::optional<std::string> CardAskState::currentRequestID() const {
    return model_ ? model_->currentRequestID() : std::nullopt;
}

bool CardAskState::notchCanStillAnswer() const {
    return model_ && model_->notchCanAnswer();
}

std::optional<std::string> CardAskState::pagedAskID() const {
    if (!model_ || model_->pagedAskID().isEmpty()) {
        // The model uses an empty string for no page, which becomes none here.
        return std::nullopt;
    }
    return model_->pagedAskID().toStdString();
}

bool CardAskState::docked() const {
    return model_ && model_->presentation() == SessionCardModel::Presentation::Dock;
}

bool CardAskState::compactWidth() const {
    return model_ && model_->compactWidth();
}

void CardAskState::pageTo(const std::string& askID) {
    if (!model_) {
        return;
    }
    // The flag is up only while the id is set, which marks that one change as the user's own step.
    model_->setPagedByUser(true);
    model_->setPagedAskID(QString::fromStdString(askID));
    // A step that lands on the ask already shown must not spare the next
    // replacement its arming.
    model_->setPagedByUser(false);
}

void CardAskState::setCoverIDs(std::optional<std::vector<std::string>> ids) {
    // Without a model the ids are dropped, not kept for a later one.
    if (model_) {
        model_->setCoverIDs(std::move(ids));
    }
}

void CardAskState::markReadAndJump(std::string_view reason) {
    const Session* now = session();
    // A session implies a model, so model_ can be used without a test of its own after the first
    // check.
    if (!now || !model_->source() || !model_->source()->store()) {
        return;
    }
    // Copied before the store is changed, so the id outlasts whatever marking read does to the
    // session.
    const Session target = *now;
    model_->source()->store()->markDoneRead(target.id, reason);
    model_->jump();
}

}  // namespace brimlatch::card
