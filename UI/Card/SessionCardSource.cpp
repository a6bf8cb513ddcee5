/*
 * Shares the store and receipts with the cards; a setter emits replaced() only for a different
 * pointer.
 */
#include "UI/Card/SessionCardSource.hpp"

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"

namespace brimlatch::card {

void SessionCardSource::setStore(SessionStore* store) {
    if (store_ != store) {
        store_ = store;
        Q_EMIT replaced();
    }
}

std::shared_ptr<AnswerFeedback> SessionCardSource::feedback() const {
    // The fallback is fetched per call and not kept in feedback_, so setting null returns to it.
    return feedback_ ? feedback_ : ActionDispatcher::answerFeedback();
}

void SessionCardSource::setFeedback(std::shared_ptr<AnswerFeedback> feedback) {
    if (feedback_ != feedback) {
        feedback_ = std::move(feedback);
        Q_EMIT replaced();
    }
}

}  // namespace brimlatch::card
