// The receipts the cards show: at most one per session, each gone after its
// lifetime or taken back when the answer failed; a receipt whose request had
// others queued behind it marks a short hand-over when it expires, so that
// the card can move on to the next request. Main actor only.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "Actions/Answers/AnswerReceipt.hpp"
#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"

namespace brimlatch {

class AnswerFeedback {
  public:
    /// How a change of a session's receipt is shown.
    enum class Motion {
        none,
        /// A receipt about a request comes in easing out over 0.2 s.
        easeOut,
        /// A hands-over receipt leaves easing out over 0.22 s.
        handOver,
    };

    /// How long a hand-over counts as under way.
    static constexpr std::chrono::milliseconds handOverSpan{600};

    AnswerFeedback() = default;
    AnswerFeedback(const AnswerFeedback&) = delete;
    AnswerFeedback& operator=(const AnswerFeedback&) = delete;

    /// Shows the receipt in place of the session's current one and schedules
    /// its expiry.
    void record(const AnswerReceipt& receipt, const std::string& sessionID);
    /// Removes the session's receipt if it is this one.
    void withdraw(const UUID& id, const std::string& sessionID);
    /// The end of a receipt's lifetime; an older receipt's end changes nothing.
    void expire(const UUID& id, const std::string& sessionID);

    std::optional<AnswerReceipt> receipt(const std::string& sessionID) const;
    const std::map<std::string, AnswerReceipt>& receipts() const { return receipts_; }
    /// Whether a hand-over of the session began less than 0.6 s before `now`.
    bool isHandingOver(const std::string& sessionID, Instant now) const;

    /// Fires after a session's receipt changed, with how to show it.
    Signal<std::string, Motion>& changed() { return changed_; }

  private:
    std::map<std::string, AnswerReceipt> receipts_;
    std::map<std::string, Instant> handOvers_;
    std::map<std::string, TimerHandle> expiries_;
    Signal<std::string, Motion> changed_;
    WeakSelf<AnswerFeedback> self_{this};
};

}  // namespace brimlatch
