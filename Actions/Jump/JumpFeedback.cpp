#include "Actions/Jump/JumpFeedback.hpp"

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

void JumpFeedback::report(JumpFailure failure, const std::string& sessionID) {
    MainThread::assertOnMainThread();
    failures_.insert_or_assign(sessionID, std::move(failure));
    // The old expiry goes with its handle: a newer record stays its full time.
    // The timer cannot outlive this object, whose handles cancel it.
    expiries_.insert_or_assign(
        sessionID, MainActor::current().after(expiry, [this, sessionID] { clear(sessionID); }));
    changed.emit();
}

void JumpFeedback::clear(const std::string& sessionID) {
    MainThread::assertOnMainThread();
    expiries_.erase(sessionID);
    failures_.erase(sessionID);
    changed.emit();
}

std::optional<JumpFailure> JumpFeedback::failure(const std::string& sessionID) const {
    auto found = failures_.find(sessionID);
    return found == failures_.end() ? std::nullopt : std::optional<JumpFailure>(found->second);
}

}  // namespace brimlatch
