// The events that move a session's card: everything a source learns about a
// session reaches its visible status only as one of these, through the store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Payload/AgentQuestion.hpp"
#include "Core/Payload/NextStepBox.hpp"
#include "Core/Session/CardState.hpp"
#include "Core/Session/HostFailure.hpp"
#include "Core/Session/HostPrompt.hpp"
#include "Core/Session/PendingAsk.hpp"
#include "Core/Session/PermissionRequest.hpp"
#include "Core/Session/SessionStatus.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

/// What a read of the session's transcript found.
struct TranscriptReading {
    // Absent and empty are different values here. Text may be present without being new, which is
    // why `hasNewAssistantText` is a separate flag; a default reading has no text and every flag
    // false.
    std::optional<std::string> lastAssistantText;
    /// The read found assistant text that earlier reads had not seen.
    bool hasNewAssistantText = false;
    /// A baseline read of the whole transcript rather than of appended lines.
    bool isBaseline = false;
    /// The transcript shows the running turn interrupted.
    bool interrupted = false;
    /// Display line of the latest tool call.
    std::optional<std::string> lastToolActivity;
    /// The pending prompt was answered in the agent's terminal.
    bool resolvedInTerminal = false;
    /// An idle card may be shown working again from `lastToolActivity`.
    bool mayResume = false;

    friend bool operator==(const TranscriptReading&, const TranscriptReading&) = default;
};

// One event as a plain value: `value` holds one of the case structs below, the static functions
// build it, and readers branch on kind() or fetch the payload with as(). The type stays an
// aggregate, which lets the factories return a braced case; a constructor added here would have to
// take over that. A new case needs its struct, an entry at the same position in both Case and
// Value, a factory, and a name in caseName().
struct CardEvent {
    // Three values and not a flag, so activity that belongs to no stated thread stays distinct
    // from the main thread's.
    enum class ActivityThread { main, subagent, unattributed };

    struct Notice {
        struct PermissionPrompt {
            PermissionRequest request;
            friend bool operator==(const PermissionPrompt&, const PermissionPrompt&) = default;
        };
        // Empty, but it still needs its own operator==: the defaulted comparison of the variant
        // around it is usable only when every alternative can be compared.
        struct WaitingForInput {
            friend bool operator==(const WaitingForInput&, const WaitingForInput&) = default;
        };
        std::variant<PermissionPrompt, WaitingForInput> value;

        static Notice permissionPrompt(PermissionRequest request) {
            return {PermissionPrompt{std::move(request)}};
        }
        static Notice waitingForInput() { return {WaitingForInput{}}; }
        friend bool operator==(const Notice&, const Notice&) = default;
    };

    struct PromptResolution {
        struct Answered {
            // Only an answer carries the status to go to; the other two resolutions leave that
            // choice to the receiver.
            SessionStatus next;
            friend bool operator==(const Answered&, const Answered&) = default;
        };
        struct Resolved {
            friend bool operator==(const Resolved&, const Resolved&) = default;
        };
        struct Withdrawn {
            friend bool operator==(const Withdrawn&, const Withdrawn&) = default;
        };
        // Which alternative is held is part of the comparison, so resolved() and withdrawn() are
        // unequal although neither has a field.
        std::variant<Answered, Resolved, Withdrawn> value;

        static PromptResolution answered(SessionStatus next) { return {Answered{std::move(next)}}; }
        static PromptResolution resolved() { return {Resolved{}}; }
        static PromptResolution withdrawn() { return {Withdrawn{}}; }
        friend bool operator==(const PromptResolution&, const PromptResolution&) = default;
    };

    struct TurnOutcome {
        /// `summary` is the turn's summary line, `box` a next-step box the turn
        /// ended with, `words` the turn's final words.
        struct Finished {
            std::optional<std::string> summary;
            std::optional<NextStepBox> box;
            std::optional<std::string> words;
            friend bool operator==(const Finished&, const Finished&) = default;
        };
        struct Stopped {
            std::string reason;
            friend bool operator==(const Stopped&, const Stopped&) = default;
        };
        // Has the same fields as Finished but is a type of its own, so finished("a") and
        // continued("a") compare unequal and a reader must handle both.
        struct Continued {
            std::optional<std::string> summary;
            std::optional<NextStepBox> box;
            std::optional<std::string> words;
            friend bool operator==(const Continued&, const Continued&) = default;
        };
        // The first alternative is the default one: a TurnOutcome made with empty braces is a
        // Finished with no summary, box or words.
        std::variant<Finished, Stopped, Continued> value;

        // Summary and words are both optional strings on either side of the box, so swapping them
        // still compiles; check the order at each call. To give only a box, pass std::nullopt
        // first.
        static TurnOutcome finished(std::optional<std::string> summary = std::nullopt,
                                    std::optional<NextStepBox> box = std::nullopt,
                                    std::optional<std::string> words = std::nullopt) {
            return {Finished{std::move(summary), std::move(box), std::move(words)}};
        }
        static TurnOutcome stopped(std::string reason) { return {Stopped{std::move(reason)}}; }
        static TurnOutcome continued(std::optional<std::string> summary = std::nullopt,
                                     std::optional<NextStepBox> box = std::nullopt,
                                     std::optional<std::string> words = std::nullopt) {
            return {Continued{std::move(summary), std::move(box), std::move(words)}};
        }
        friend bool operator==(const TurnOutcome&, const TurnOutcome&) = default;
    };

    /// How sure the sender is that the turn ended.
    struct Evidence {
        // Names the turn the inference is about: inferredFor(4) and inferredFor(5) are different
        // evidence, while inferred() ties itself to no turn.
        struct InferredFor {
            std::int64_t turn;
            friend bool operator==(const InferredFor&, const InferredFor&) = default;
        };
        // The kinds that need no data share one enum, so a reader first finds out which
        // alternative is held and then compares the enumerator.
        enum class Simple { reported, inferred, reportedUnlessAsking };
        // InferredFor comes first, so Evidence made with empty braces means an inference for turn
        // 0, not `reported`. Use the factories to say which is meant.
        std::variant<InferredFor, Simple> value;

        static Evidence inferredFor(std::int64_t turn) { return {InferredFor{turn}}; }
        static Evidence reported() { return {Simple::reported}; }
        static Evidence inferred() { return {Simple::inferred}; }
        static Evidence reportedUnlessAsking() { return {Simple::reportedUnlessAsking}; }
        friend bool operator==(const Evidence&, const Evidence&) = default;
    };

    /// What a recovery after a restart found.
    struct Recovery {
        struct Running {
            std::optional<std::string> activity;
            friend bool operator==(const Running&, const Running&) = default;
        };
        // Separate from TurnOutcome::Finished despite the name: it carries a summary only, without
        // box or final words.
        struct Finished {
            std::optional<std::string> summary;
            friend bool operator==(const Finished&, const Finished&) = default;
        };
        struct Idle {
            friend bool operator==(const Idle&, const Idle&) = default;
        };
        // Empty braces give Running without an activity, so a recovery that found nothing running
        // has to be built with idle().
        std::variant<Running, Finished, Idle> value;

        static Recovery running(std::optional<std::string> activity = std::nullopt) {
            return {Running{std::move(activity)}};
        }
        static Recovery finished(std::optional<std::string> summary = std::nullopt) {
            return {Finished{std::move(summary)}};
        }
        static Recovery idle() { return {Idle{}}; }
        friend bool operator==(const Recovery&, const Recovery&) = default;
    };

    // The cases, in their declared order.
    struct TurnStarted {
        bool holdsQuestion = false;
        bool keepsPrompt = false;
        friend bool operator==(const TurnStarted&, const TurnStarted&) = default;
    };
    struct Activity {
        std::optional<std::string> text;
        // The default applies only when the struct is built directly; the activity() factory makes
        // the sender name the thread.
        ActivityThread thread = ActivityThread::main;
        bool planBookkeeping = false;
        friend bool operator==(const Activity&, const Activity&) = default;
    };
    struct Progressed {
        std::optional<std::string> text;
        friend bool operator==(const Progressed&, const Progressed&) = default;
    };
    struct Asked {
        SessionStatus status;
        // May be absent, so a receiver has to check it before matching an answer to this ask.
        std::optional<std::string> requestID;
        friend bool operator==(const Asked&, const Asked&) = default;
    };
    struct Notified {
        Notice notice;
        friend bool operator==(const Notified&, const Notified&) = default;
    };
    struct PromptResolved {
        PromptResolution resolution;
        friend bool operator==(const PromptResolved&, const PromptResolved&) = default;
    };
    struct Interrupted {
        bool promptsWithdrawn = false;
        friend bool operator==(const Interrupted&, const Interrupted&) = default;
    };
    struct TurnEnded {
        // Neither field has a default member value, and the turnEnded() factory asks for both, so
        // what happened and how sure the sender is are stated together.
        TurnOutcome outcome;
        Evidence evidence;
        friend bool operator==(const TurnEnded&, const TurnEnded&) = default;
    };
    struct TurnClosedOnQuestion {
        std::string text;
        friend bool operator==(const TurnClosedOnQuestion&, const TurnClosedOnQuestion&) = default;
    };
    struct TranscriptRead {
        TranscriptReading reading;
        friend bool operator==(const TranscriptRead&, const TranscriptRead&) = default;
    };
    struct Recovered {
        Recovery recovery;
        friend bool operator==(const Recovered&, const Recovered&) = default;
    };
    struct Reported {
        SessionStatus status;
        friend bool operator==(const Reported&, const Reported&) = default;
    };
    struct AsksChanged {
        // Compared element by element, so the same asks in another order make an unequal event. An
        // empty list is a valid payload, still delivered as asksChanged.
        std::vector<PendingAsk> asks;
        // Absent is a value of its own: the list changed and the sender names no status to go with
        // it.
        std::optional<SessionStatus> next;
        std::optional<std::string> activity;
        friend bool operator==(const AsksChanged&, const AsksChanged&) = default;
    };
    /// The case `hostPrompt` (named apart from the HostPrompt value type).
    struct HostPromptChanged {
        // An event without a prompt is still of case hostPrompt, so test the optional as well as
        // the case before reading it.
        std::optional<HostPrompt> prompt;
        friend bool operator==(const HostPromptChanged&, const HostPromptChanged&) = default;
    };
    struct FailureReported {
        HostFailure failure;
        // Kept beside the failure because failureCleared names only a source: whoever clears need
        // not repeat the failure that was reported.
        CardState::FailureSource source = CardState::FailureSource::agent;
        bool replacing = false;
        friend bool operator==(const FailureReported&, const FailureReported&) = default;
    };
    struct FailureCleared {
        CardState::FailureSource source = CardState::FailureSource::agent;
        friend bool operator==(const FailureCleared&, const FailureCleared&) = default;
    };
    struct ScheduledTurn {
        // One case serves both directions, unlike compaction, which has a started and an ended
        // case. The default is off.
        bool on = false;
        friend bool operator==(const ScheduledTurn&, const ScheduledTurn&) = default;
    };
    struct Unread {
        Date ifReadAt;
        // Absent when there is no inquiry to bring back along with the unread mark.
        std::optional<AgentInquiry> restoring;
        friend bool operator==(const Unread&, const Unread&) = default;
    };
    struct Touched {
        friend bool operator==(const Touched&, const Touched&) = default;
    };
    struct CompactionStarted {
        friend bool operator==(const CompactionStarted&, const CompactionStarted&) = default;
    };
    struct CompactionEnded {
        friend bool operator==(const CompactionEnded&, const CompactionEnded&) = default;
    };
    struct NoTurnRunning {
        friend bool operator==(const NoTurnRunning&, const NoTurnRunning&) = default;
    };
    struct Read {
        friend bool operator==(const Read&, const Read&) = default;
    };
    struct Ended {
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    struct Restarted {
        friend bool operator==(const Restarted&, const Restarted&) = default;
    };

    // The enumerators stand in the same order as the alternatives of Value, because kind() casts
    // the variant's index to this enum. Inserting a case into only one of the lists shifts
    // everything after it: an enumerator added here after `asked` would make a Notified event,
    // index 4, report the new case.
    enum class Case {
        turnStarted,
        activity,
        progressed,
        asked,
        notified,
        promptResolved,
        interrupted,
        turnEnded,
        turnClosedOnQuestion,
        transcriptRead,
        recovered,
        reported,
        asksChanged,
        hostPrompt,
        failureReported,
        failureCleared,
        scheduledTurn,
        unread,
        touched,
        compactionStarted,
        compactionEnded,
        noTurnRunning,
        read,
        ended,
        restarted,
    };

    using Value = std::variant<TurnStarted, Activity, Progressed, Asked, Notified, PromptResolved,
                               Interrupted, TurnEnded, TurnClosedOnQuestion, TranscriptRead,
                               Recovered, Reported, AsksChanged, HostPromptChanged, FailureReported,
                               FailureCleared, ScheduledTurn, Unread, Touched, CompactionStarted,
                               CompactionEnded, NoTurnRunning, Read, Ended, Restarted>;
    // An event made with empty braces is therefore `touched`, not `turnStarted`, which the variant
    // alone would default to.
    Value value = Touched{};

    // Works by position, not by name: Touched is at index 18 and `touched` has the value 18,
    // HostPromptChanged and `hostPrompt` are both 13.
    Case kind() const { return static_cast<Case>(value.index()); }
    // Gives null when another case is held. The pointer leads into this event, so it must not be
    // used after the event is destroyed or assigned another case. Lookup by type needs each type
    // to occur once in Value, so even cases without fields have structs of their own.
    template <class Alternative>
    const Alternative* as() const {
        return std::get_if<Alternative>(&value);
    }

    /// `read`, `unread` and `scheduledTurn`: the host or the user looking at the
    /// session rather than the agent acting. They never stamp `updatedAt`,
    /// admit or announce.
    bool isLook() const;

    // The struct's flags default to false, but the factory has no defaults, so each caller decides
    // both. They are adjacent bools and easily swapped: the question comes first, the prompt
    // second.
    static CardEvent turnStarted(bool holdsQuestion, bool keepsPrompt) {
        return {TurnStarted{holdsQuestion, keepsPrompt}};
    }
    static CardEvent activity(std::optional<std::string> text, ActivityThread thread,
                              bool planBookkeeping) {
        return {Activity{std::move(text), thread, planBookkeeping}};
    }
    static CardEvent progressed(std::optional<std::string> text) {
        return {Progressed{std::move(text)}};
    }
    static CardEvent asked(SessionStatus status, std::optional<std::string> requestID) {
        return {Asked{std::move(status), std::move(requestID)}};
    }
    static CardEvent notified(Notice notice) { return {Notified{std::move(notice)}}; }
    static CardEvent promptResolved(PromptResolution resolution) {
        return {PromptResolved{std::move(resolution)}};
    }
    static CardEvent interrupted(bool promptsWithdrawn) { return {Interrupted{promptsWithdrawn}}; }
    // The outcome may own strings and is moved; the evidence is just a number or an enumerator, so
    // copying it costs nothing more.
    static CardEvent turnEnded(TurnOutcome outcome, Evidence evidence) {
        return {TurnEnded{std::move(outcome), evidence}};
    }
    static CardEvent turnClosedOnQuestion(std::string text) {
        return {TurnClosedOnQuestion{std::move(text)}};
    }
    static CardEvent transcriptRead(TranscriptReading reading) {
        return {TranscriptRead{std::move(reading)}};
    }
    static CardEvent recovered(Recovery recovery) { return {Recovered{std::move(recovery)}}; }
    static CardEvent reported(SessionStatus status) { return {Reported{std::move(status)}}; }
    // Takes its arguments by value and moves them on, so a caller that hands over a temporary list
    // does not copy it.
    static CardEvent asksChanged(std::vector<PendingAsk> asks, std::optional<SessionStatus> next,
                                 std::optional<std::string> activity) {
        return {AsksChanged{std::move(asks), std::move(next), std::move(activity)}};
    }
    static CardEvent hostPrompt(std::optional<HostPrompt> prompt) {
        return {HostPromptChanged{std::move(prompt)}};
    }
    // `source` and `replacing` have defaults in the struct but none here, so a sender cannot leave
    // them out by accident.
    static CardEvent failureReported(HostFailure failure, CardState::FailureSource source,
                                     bool replacing) {
        return {FailureReported{std::move(failure), source, replacing}};
    }
    static CardEvent failureCleared(CardState::FailureSource source) {
        return {FailureCleared{source}};
    }
    static CardEvent scheduledTurn(bool on) { return {ScheduledTurn{on}}; }
    static CardEvent unread(Date ifReadAt, std::optional<AgentInquiry> restoring) {
        return {Unread{ifReadAt, std::move(restoring)}};
    }
    static CardEvent touched() { return {Touched{}}; }
    static CardEvent compactionStarted() { return {CompactionStarted{}}; }
    static CardEvent compactionEnded() { return {CompactionEnded{}}; }
    static CardEvent noTurnRunning() { return {NoTurnRunning{}}; }
    static CardEvent read() { return {Read{}}; }
    static CardEvent ended() { return {Ended{}}; }
    static CardEvent restarted() { return {Restarted{}}; }

    // Equal means the same case with equal contents. The event itself carries no time stamp or
    // sequence number, so two separate touched() events are equal and cannot be told apart by
    // comparison.
    friend bool operator==(const CardEvent&, const CardEvent&) = default;
};

/// The case's name, for diagnostics ("turnStarted", "hostPrompt", ...).
const char* caseName(CardEvent::Case c);

}  // namespace brimlatch
