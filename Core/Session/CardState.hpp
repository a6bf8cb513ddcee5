// A session's card: the small state machine that decides what the session
// shows. `base` is the agent's own state; a held question, other threads'
// asks, a host prompt, a blocking next-step box or a failure may stand in front
// of it (the projection).
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Core/Payload/AgentQuestion.hpp"
#include "Core/Payload/NextStepBox.hpp"
#include "Core/Session/HostFailure.hpp"
#include "Core/Session/HostPrompt.hpp"
#include "Core/Session/PendingAsk.hpp"
#include "Core/Session/SessionStatus.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct Session;
struct CardEvent;

struct CardState {
    enum class FailureSource {
        agent,  // reported by the agent's own events
        host,   // reported by the agent's host application
    };

    /// A question an earlier turn closed on, kept while a new turn runs so it
    /// shows again when that turn is done or idle.
    struct HeldQuestion {
        AgentInquiry inquiry;
        /// When it first drew attention.
        std::optional<Date> askedAt;
        friend bool operator==(const HeldQuestion&, const HeldQuestion&) = default;
    };

    /// Which failure the user has read, and when.
    struct ReadFailure {
        std::string key;
        Date at;
        friend bool operator==(const ReadFailure&, const ReadFailure&) = default;
    };

    struct Failure {
        HostFailure value;
        FailureSource source = FailureSource::agent;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    /// What the card shows and what its session adopts.
    struct Projection {
        SessionStatus status;
        std::optional<std::string> pendingRequestID;
        /// Absent rather than empty.
        std::optional<std::vector<PendingAsk>> pendingAsks;
        friend bool operator==(const Projection&, const Projection&) = default;
    };

    /// How many times an ended card has started again.
    std::int64_t generation = 0;
    SessionStatus base = SessionStatus::idle();
    /// The identifier the pending permission request or question is answered under.
    std::optional<std::string> requestID;
    std::optional<NextStepBox> nextStep;
    std::optional<HeldQuestion> heldQuestion;
    /// Pending asks of the session's other threads.
    std::vector<PendingAsk> asks;
    std::optional<HostPrompt> hostPrompt;
    std::optional<Failure> failure;
    /// A turn is scheduled by the host; a turn finishing meanwhile counts as seen.
    bool scheduledTurn = false;
    /// Key of a failure that counts as already announced.
    std::optional<std::string> announcedFailure;
    std::optional<ReadFailure> readFailure;
    /// When the user saw the finished turn; absent while the finish is unread.
    std::optional<Date> doneSeenAt;
    /// The question the last turn's final words closed on.
    std::optional<std::string> closingQuestion;
    /// When the card last became done.
    std::optional<Date> finishedAt;
    /// Turns started on this card; inferred finishes are checked against it.
    std::int64_t turns = 0;

    /// The default card: idle, generation 0, nothing pending.
    CardState() = default;
    /// A card built from a session's saved or reported fields.
    explicit CardState(const Session& claim);

    friend bool operator==(const CardState&, const CardState&) = default;

    /// The one step of the state machine: the card after `event` at `now`.
    /// `line` is the session's last-activity line, read and written back;
    /// `attentionSince` is the session's before the event. Pure; never fails.
    CardState transition(const CardEvent& event, Date now, std::optional<std::string>& line,
                         std::optional<Date> attentionSince) const;

    Projection projection(bool covered) const;
    /// What a host prompt, a blocking next-step box or a failure shows
    /// instead of the agent's own state.
    std::optional<SessionStatus> cover() const;
    /// The first live ask, else the first that may still ask.
    static std::optional<PendingAsk> defaultAsk(const std::vector<PendingAsk>& of);
    /// Whether the shown question is only the held question coming back, given
    /// the session's status before the event.
    bool restoresHeldQuestion(const SessionStatus& over) const;
    /// Whether a turn's final words end on the turn-closing question shown.
    static bool endsOnShownQuestion(const std::optional<std::string>& words,
                                    const SessionStatus& shown);

  private:
    CardState normalized(const std::optional<std::string>& line) const;
    CardState reading(Date at, const SessionStatus& shown) const;
};

/// The saved form keeps only the generation, base status, next-step box, held
/// question, and the seen and finish dates.
void to_json(nlohmann::json& j, const CardState& value);
void from_json(const nlohmann::json& j, CardState& value);
void to_json(nlohmann::json& j, const CardState::HeldQuestion& value);
void from_json(const nlohmann::json& j, CardState::HeldQuestion& value);

}  // namespace brimlatch
