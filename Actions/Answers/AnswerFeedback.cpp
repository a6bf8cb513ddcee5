/*
 * Keeps the receipt that a session's card shows, keyed by session identifier. A receipt enters
 * through record and leaves through withdraw or through the timer that calls expire; both compare
 * identifiers first, so a late call about a replaced receipt does nothing. Each change is stored
 * before the signal fires, so a listener that reads back sees the new state.
 */
#include "Actions/Answers/AnswerFeedback.hpp"

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

void AnswerFeedback::record(const AnswerReceipt& receipt, const std::string& sessionID) {
    MainThread::assertOnMainThread();
    receipts_[sessionID] = receipt;
    // Replacing the handle cancels the previous receipt's expiry.
    expiries_[sessionID] = MainActor::current().after(
        receipt.lifetime, self_.bind([id = receipt.id, sessionID](AnswerFeedback& self) {
            self.expire(id, sessionID);
        }));
    changed_.emit(sessionID, receipt.ask ? Motion::easeOut : Motion::none);
}

void AnswerFeedback::withdraw(const UUID& id, const std::string& sessionID) {
    MainThread::assertOnMainThread();
    auto current = receipts_.find(sessionID);
    if (current == receipts_.end() || current->second.id != id) {
        return;
    }
    // Dropping the handle cancels the timer, so neither an expiry nor a hand-over follows a
    // withdrawn receipt.
    expiries_.erase(sessionID);
    receipts_.erase(current);
    changed_.emit(sessionID, Motion::none);
}

void AnswerFeedback::expire(const UUID& id, const std::string& sessionID) {
    MainThread::assertOnMainThread();
    auto current = receipts_.find(sessionID);
    if (current == receipts_.end() || current->second.id != id) {
        return;
    }
    if (auto expiry = expiries_.find(sessionID); expiry != expiries_.end()) {
        // Running out of its own timer: the handle only has to go.
        expiries_.erase(expiry);
    }
    // Read before the erase, which invalidates the iterator.
    bool handsOver = current->second.handsOver;
    receipts_.erase(current);
    if (handsOver) {
        handOvers_[sessionID] = MainActor::current().now();
    }
    changed_.emit(sessionID, handsOver ? Motion::handOver : Motion::none);
}

std::optional<AnswerReceipt> AnswerFeedback::receipt(const std::string& sessionID) const {
    auto found = receipts_.find(sessionID);
    return found == receipts_.end() ? std::nullopt : std::optional(found->second);
}

bool AnswerFeedback::isHandingOver(const std::string& sessionID, Instant now) const {
    auto began = handOvers_.find(sessionID);
    // The mark is judged by its age: at 599 ms the hand-over is still under way, at 600 ms it is
    // over.
    return began != handOvers_.end() && now - began->second < handOverSpan;
}

}  // namespace brimlatch
