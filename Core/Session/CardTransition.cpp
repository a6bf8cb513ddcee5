// The card state machine's one step, CardState::transition.
#include <limits>
#include <variant>

#include "Core/Payload/SummaryLine.hpp"
#include "Core/Session/CardEvent.hpp"
#include "Core/Session/CardState.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Core/Session/TurnQuestion.hpp"

namespace brimlatch {

namespace {

using Case = SessionStatus::Case;

// The activity texts end with the single character U+2026.
const std::string kThinking = "Thinking\u2026";
// compactionStarted writes this text and compactionEnded recognises it by equality, so both need
// the same constant. kThinking is matched the same way when plan bookkeeping arrives.
const std::string kCompacting = "Compacting\u2026";

/// A one-question inquiry made from a text, without options.
SessionStatus synthesisedQuestion(std::string text, std::optional<bool> closesTurn) {
    AgentQuestion question{std::move(text), {}, std::nullopt, false};
    return SessionStatus::waitingForInput(AgentInquiry{{std::move(question)}, closesTurn});
}

std::optional<std::string> closingQuestionOf(const std::optional<std::string>& words) {
    if (!words)
        return std::nullopt;
    return TurnQuestion::question(*words);
}

bool isWorking(const SessionStatus& status) {
    return status.is(Case::working);
}

// The pointer leads into `status`, so it is valid only as long as that object lives unchanged.
// transition() keeps `shown` as a const local for this reason.
const AgentInquiry* shownQuestion(const SessionStatus& status) {
    const auto* waiting = status.as<SessionStatus::WaitingForInput>();
    return waiting ? &waiting->inquiry : nullptr;
}

// Accepts null, so callers can pass shownQuestion() straight in; an absent flag counts as no.
bool closesTurn(const AgentInquiry* inquiry) {
    return inquiry && inquiry->closesTurn == true;
}

// Decides whether a finish may end the turn. With `turns` at 5, a finish inferred for turn 4 is
// refused, and one for turn 5 passes only while the card shows working. A reported finish passes
// whatever is shown, while reportedUnlessAsking gives way to an ask.
bool evidenceAccepted(const CardEvent::Evidence& evidence, const SessionStatus& shown,
                      std::int64_t turns) {
    if (const auto* inferred = std::get_if<CardEvent::Evidence::InferredFor>(&evidence.value)) {
        // A finish inferred for an older turn must not end the turn running now.
        return isWorking(shown) && inferred->turn == turns;
    }
    switch (std::get<CardEvent::Evidence::Simple>(evidence.value)) {
        case CardEvent::Evidence::Simple::reported:
            return true;
        case CardEvent::Evidence::Simple::inferred:
            return isWorking(shown);
        case CardEvent::Evidence::Simple::reportedUnlessAsking:
            return !shown.isAsking();
    }
    return false;
}

// Starts from a default card, so asks, prompts, failure, box and held question all go, and copies
// over just the few values that must outlive the end.
CardState endedCard(const CardState& from) {
    CardState card;
    card.base = SessionStatus::ended();
    card.generation = from.generation;
    card.doneSeenAt = from.doneSeenAt;
    card.announcedFailure = from.announcedFailure;
    // Kept so that turn numbers are not used twice by the same card.
    card.turns = from.turns;
    return card;
}

}  // namespace

// Marks what is shown as read. The choice rests on `shown` rather than the base, so a done base
// behind a cover is not marked. The held question goes in either case, since looking at the card
// settles it.
CardState CardState::reading(Date at, const SessionStatus& shown) const {
    CardState card = *this;
    card.heldQuestion.reset();
    if (shown.is(Case::done)) {
        // The first look counts; later ones leave the date alone.
        if (!card.doneSeenAt)
            card.doneSeenAt = at;
    } else if (const AgentInquiry* question = shownQuestion(shown); closesTurn(question)) {
        // Looking at a question the turn closed on counts as reading the
        // finished turn.
        std::optional<std::string> summary;
        // front() on an empty list is undefined, so a question without entries becomes done with
        // no summary.
        if (!question->questions.empty()) {
            summary = SummaryLine::make(question->questions.front().question, 120);
        }
        // The card moves from asking to done, with the question as its summary. The unread event
        // can bring the question back through `restoring`.
        card.base = SessionStatus::done(std::move(summary));
        card.requestID.reset();
        card.doneSeenAt = at;
    }
    return card;
}

CardState CardState::transition(const CardEvent& event, Date now, std::optional<std::string>& line,
                                std::optional<Date> attentionSince) const {
    // Ended is final except for a restart, which gives a fresh idle card: generation 2 becomes 3,
    // and old asks, prompts and failures do not return. Other events leave the card and the line
    // as they were.
    if (base.is(Case::ended)) {
        if (!event.as<CardEvent::Restarted>())
            return *this;
        CardState card;
        card.generation = incremented(generation);
        card.doneSeenAt = doneSeenAt;
        // Counting goes on across the restart. After 5 turns the next turnStarted makes it 6, so a
        // finish inferred for turn 5 can no longer match.
        card.turns = turns;
        return card;
    }

    // Events are judged by what the card showed before them, covers included, while the changes go
    // to `card`. A working base behind a failure therefore shows failed, and a progressed event
    // leaves it alone. `shown` is not recomputed as `card` changes.
    const SessionStatus shown = projection(true).status;
    const AgentInquiry* shownInquiry = shownQuestion(shown);
    CardState card = *this;

    // Cases that break pass through normalized() at the end. Those that return *this do so before
    // touching `line`, so a refused event leaves no trace.
    switch (event.kind()) {
        case CardEvent::Case::turnStarted: {
            const auto& e = *event.as<CardEvent::TurnStarted>();
            // This has to happen before the base is overwritten below. attentionSince is the date
            // from before the event, so the held question remembers when it first drew attention
            // and not when the new turn began.
            if (e.holdsQuestion && closesTurn(shownInquiry)) {
                card.heldQuestion = HeldQuestion{*shownInquiry, attentionSince};
            }
            // A new turn shows that the agent is running again, which outdates its own failure. A
            // host failure says nothing about that and stays.
            if (card.failure && card.failure->source == FailureSource::agent)
                card.failure.reset();
            // Counted even if the prompt is kept below, so finishes inferred for the previous turn
            // stop matching at once.
            card.turns = incremented(card.turns);
            if (!(e.keepsPrompt && shown.isAsking()))
                card.base = SessionStatus::working(kThinking);
            break;
        }
        case CardEvent::Case::activity: {
            const auto& e = *event.as<CardEvent::Activity>();
            // A subagent may work on while the main thread waits for an answer, so only the line
            // moves and the ask stays.
            if (e.thread == CardEvent::ActivityThread::subagent && shown.isAsking()) {
                line = e.text;
                break;
            }
            // Nothing tells whether this activity comes from the asking thread, so it must not
            // take the ask away.
            if (e.thread == CardEvent::ActivityThread::unattributed && shown.isAsking())
                return *this;
            // Bookkeeping may replace an absent activity or the plain thinking text, but not a
            // more telling one that is already shown.
            if (e.planBookkeeping) {
                const auto* working = shown.as<SessionStatus::Working>();
                if (working && working->activity && *working->activity != kThinking)
                    return *this;
            }
            // Main-thread activity replaces even a shown ask of the base: the agent has moved on.
            // normalized() then clears its request id.
            card.base = SessionStatus::working(e.text);
            line = e.text;
            break;
        }
        case CardEvent::Case::progressed: {
            const auto& e = *event.as<CardEvent::Progressed>();
            // Progress updates a running card but does not wake an idle or done one, nor push
            // aside an ask.
            if (isWorking(shown)) {
                card.base = SessionStatus::working(e.text);
                line = e.text;
            }
            break;
        }
        case CardEvent::Case::asked: {
            const auto& e = *event.as<CardEvent::Asked>();
            if (e.status.isAnswerableAsk()) {
                card.base = e.status;
                // Status and id change together; keeping the former id would send an answer to the
                // wrong request.
                card.requestID = e.requestID;
            }
            break;
        }
        case CardEvent::Case::notified: {
            const auto& notice = event.as<CardEvent::Notified>()->notice;
            if (const auto* prompt =
                    std::get_if<CardEvent::Notice::PermissionPrompt>(&notice.value)) {
                // The notice brings no request id here, so it must not overwrite an ask that may
                // still have one to answer under.
                if (!shown.isAsking()) {
                    card.base = SessionStatus::needsPermission(prompt->request);
                    card.requestID.reset();
                }
            } else if (isWorking(shown)) {
                // Any other notice turns a working card into a plain question. It has no
                // closesTurn flag, so turnStarted will not hold it and reading() will not turn it
                // into done.
                card.base = synthesisedQuestion("Waiting for your input", std::nullopt);
                card.requestID.reset();
            }
            break;
        }
        case CardEvent::Case::promptResolved: {
            const auto& resolution = event.as<CardEvent::PromptResolved>()->resolution;
            // The id goes whatever the resolution was, as the request can no longer be answered.
            // The base changes only for an answer, which names the next status, or for a plain
            // resolution while an ask is shown.
            card.requestID.reset();
            if (const auto* answered =
                    std::get_if<CardEvent::PromptResolution::Answered>(&resolution.value)) {
                card.base = answered->next;
            } else if (std::holds_alternative<CardEvent::PromptResolution::Resolved>(
                           resolution.value) &&
                       shown.isAsking()) {
                card.base = SessionStatus::working();
                line = "Resolved";
            }
            break;
        }
        case CardEvent::Case::interrupted: {
            const auto& e = *event.as<CardEvent::Interrupted>();
            // An interruption ends running work, but an answerable ask survives unless its prompts
            // were withdrawn too.
            if (isWorking(shown) || (shown.isAnswerableAsk() && e.promptsWithdrawn)) {
                card.base = SessionStatus::idle();
                line = "Interrupted";
            }
            break;
        }
        case CardEvent::Case::turnEnded: {
            const auto& e = *event.as<CardEvent::TurnEnded>();
            // Checked before anything is changed, so a late or mistaken finish cannot touch the
            // box, the closing question or the line.
            if (!evidenceAccepted(e.evidence, shown, turns))
                return *this;
            if (const auto* stopped =
                    std::get_if<CardEvent::TurnOutcome::Stopped>(&e.outcome.value)) {
                card.base = SessionStatus::idle();
                line = stopped->reason;
            } else if (const auto* finished =
                           std::get_if<CardEvent::TurnOutcome::Finished>(&e.outcome.value)) {
                card.closingQuestion = closingQuestionOf(finished->words);
                if (finished->box) {
                    card.nextStep = finished->box;
                    // A box outranks a shown question: the turn becomes done with the recap as
                    // summary, without checking the final words.
                    card.base = SessionStatus::done(SummaryLine::make(finished->box->recap, 400));
                } else if (!endsOnShownQuestion(finished->words, shown)) {
                    // Reached only if the final words do not end on the question shown. If they
                    // do, the base keeps asking, because done would hide the question the user has
                    // to answer.
                    card.base = SessionStatus::done(finished->summary);
                }
            } else {
                const auto& continued =
                    std::get<CardEvent::TurnOutcome::Continued>(e.outcome.value);
                card.closingQuestion = closingQuestionOf(continued.words);
                // Without a new box the one already on the card stays, and its recap is used as
                // the summary below.
                if (continued.box)
                    card.nextStep = continued.box;
                std::optional<std::string> summary;
                if (card.nextStep) {
                    summary = SummaryLine::make(card.nextStep->recap, 400);
                } else {
                    summary = continued.summary;
                }
                if (!summary) {
                    // A turn that goes on without anything to show for it was cut short.
                    card.base = SessionStatus::idle();
                    line = "Interrupted";
                } else if (!endsOnShownQuestion(continued.words, shown)) {
                    card.base = SessionStatus::done(std::move(summary));
                }
            }
            break;
        }
        case CardEvent::Case::turnClosedOnQuestion: {
            const auto& text = event.as<CardEvent::TurnClosedOnQuestion>()->text;
            // A question that cannot be answered in place does not block the closing question; one
            // that can is worth more than the text and stays.
            bool answerableQuestion = shownInquiry && shownInquiry->isAnswerableInNotch();
            if (card.nextStep || shown.is(Case::needsPermission) || shown.is(Case::waitingInHost) ||
                answerableQuestion) {
                break;
            }
            // The flag marks the question as one the turn closed on, which lets a later turn hold
            // it and lets a look at it count as reading the turn.
            card.base = synthesisedQuestion(text, true);
            card.requestID.reset();
            line = text;
            // A reference into card.base, so the base must not be assigned again before the
            // comparison is done.
            const auto& asked = card.base.as<SessionStatus::WaitingForInput>()->inquiry.questions;
            bool sameHeld = card.heldQuestion && card.heldQuestion->inquiry.questions == asked &&
                            card.heldQuestion->inquiry.closesTurn == true;
            // The same question asked again leaves the held one and its askedAt in place; a
            // different question replaces it.
            if (!sameHeld)
                card.heldQuestion.reset();
            break;
        }
        case CardEvent::Case::transcriptRead: {
            const auto& r = event.as<CardEvent::TranscriptRead>()->reading;
            // The first matching branch wins. An interruption therefore outranks tool activity
            // found in the same reading, which would otherwise leave the card working.
            if (isWorking(shown) && r.interrupted) {
                card.base = SessionStatus::idle();
                line = "Interrupted";
            } else if (isWorking(shown) && r.lastToolActivity) {
                // Only the session's line follows the transcript here; the activity inside the
                // working status is left alone.
                line = r.lastToolActivity;
            } else if (shown.is(Case::needsPermission) && r.resolvedInTerminal) {
                card.base = SessionStatus::idle();
                line = "Resolved in terminal";
            } else if (shownInquiry && r.resolvedInTerminal && !closesTurn(shownInquiry)) {
                // A question the turn closed on is excluded above and stays, even when the reading
                // reports something resolved in the terminal.
                card.base = SessionStatus::idle();
                line = "Resolved in terminal";
            } else if (const auto* done = shown.as<SessionStatus::Done>();
                       done && !card.nextStep && r.lastAssistantText &&
                       (r.hasNewAssistantText || (r.isBaseline && !done->summary))) {
                // Newer assistant text refreshes the summary, but not over a box. A baseline
                // reading only fills a gap: a card already done with a summary keeps it unless the
                // text is new.
                card.base = SessionStatus::done(SummaryLine::make(*r.lastAssistantText, 120));
            } else if (shown.is(Case::idle) && r.lastToolActivity && r.mayResume &&
                       r.lastToolActivity != line) {
                // The activity must differ from the line. Reading the same transcript entry twice
                // would otherwise set an idle card working again with nothing new behind it.
                card.base = SessionStatus::working(r.lastToolActivity);
                line = r.lastToolActivity;
            }
            break;
        }
        case CardEvent::Case::recovered: {
            // Recovery settles only a working or idle card. Asks, finished turns and covers are
            // firmer knowledge and stay.
            if (!isWorking(shown) && !shown.is(Case::idle))
                return *this;
            const auto& recovery = event.as<CardEvent::Recovered>()->recovery;
            if (const auto* running = std::get_if<CardEvent::Recovery::Running>(&recovery.value)) {
                // Without an activity of its own, the running turn takes over the present line, so
                // the card does not go blank.
                card.base = SessionStatus::working(running->activity ? running->activity : line);
                if (running->activity)
                    line = running->activity;
            } else if (const auto* finished =
                           std::get_if<CardEvent::Recovery::Finished>(&recovery.value)) {
                card.base = SessionStatus::done(finished->summary);
            } else {
                card.base = SessionStatus::idle();
            }
            break;
        }
        case CardEvent::Case::reported: {
            const auto& status = event.as<CardEvent::Reported>()->status;
            // Split as in the constructor: a host prompt or failure goes into its own field and
            // the base beneath is kept.
            if (const auto* host = status.as<SessionStatus::WaitingInHost>()) {
                card.hostPrompt = host->prompt;
            } else if (const auto* failed = status.as<SessionStatus::Failed>()) {
                card.failure = Failure{failed->failure, FailureSource::agent};
            } else if (status.is(Case::ended)) {
                // Needs no normalized() call, as the new card carries neither request id, box nor
                // closing question.
                return endedCard(*this);
            } else {
                card.base = status;
                if (!status.isAnswerableAsk())
                    card.requestID.reset();
            }
            break;
        }
        case CardEvent::Case::asksChanged: {
            const auto& e = *event.as<CardEvent::AsksChanged>();
            // Has to be read before the list is replaced, since the test below looks for the
            // change from some asks to none.
            bool hadAsks = !card.asks.empty();
            card.asks = e.asks;
            if (e.activity)
                line = e.activity;
            if (e.next) {
                // A status sent along with the change takes precedence over the fallback to
                // working. A base with a request id of its own also stays, as it did not depend on
                // the asks.
                card.base = *e.next;
            } else if (hadAsks && card.asks.empty() && card.base.isAnswerableAsk() &&
                       !card.requestID) {
                // The last ask went away and the base only stood for it.
                card.base = SessionStatus::working(line);
            }
            break;
        }
        case CardEvent::Case::hostPrompt:
            // The base is not replaced, so it shows again when the prompt goes. normalized() makes
            // one exception: an ask without a request id becomes working.
            card.hostPrompt = event.as<CardEvent::HostPromptChanged>()->prompt;
            break;
        case CardEvent::Case::failureReported: {
            const auto& e = *event.as<CardEvent::FailureReported>();
            // The first failure stands unless the event asks to replace it, so follow-on reports
            // do not hide the original one.
            if (e.replacing || !card.failure)
                card.failure = Failure{e.failure, e.source};
            break;
        }
        case CardEvent::Case::failureCleared: {
            auto source = event.as<CardEvent::FailureCleared>()->source;
            // The host may clear either kind of failure, while the agent may clear only its own.
            if (source == FailureSource::host ||
                (card.failure && card.failure->source == FailureSource::agent)) {
                card.failure.reset();
            }
            break;
        }
        case CardEvent::Case::scheduledTurn: {
            bool on = event.as<CardEvent::ScheduledTurn>()->on;
            card.scheduledTurn = on;
            // reading() is called on `card`, after the flag is set, because it returns a copy;
            // calling it on *this would lose the flag.
            if (on)
                card = card.reading(now, shown);
            break;
        }
        case CardEvent::Case::unread: {
            const auto& e = *event.as<CardEvent::Unread>();
            // The undo applies only if the read date is still the one it refers to. If the card
            // was read again at another time meanwhile, a late undo changes nothing.
            if (shown.is(Case::done) && card.doneSeenAt == e.ifReadAt) {
                card.doneSeenAt.reset();
                // Reverses what reading() did to a closing question, which had turned it into
                // done.
                if (e.restoring)
                    card.base = SessionStatus::waitingForInput(*e.restoring);
            } else if (shown.is(Case::failed) && card.readFailure &&
                       card.readFailure->at == e.ifReadAt) {
                card.readFailure.reset();
            }
            break;
        }
        case CardEvent::Case::touched:
            break;
        case CardEvent::Case::compactionStarted:
            if (isWorking(shown)) {
                card.base = SessionStatus::working(kCompacting);
                line = kCompacting;
            }
            break;
        case CardEvent::Case::compactionEnded: {
            const auto* working = shown.as<SessionStatus::Working>();
            // Activity that arrived during compaction has replaced the text and is newer, so it is
            // kept.
            if (working && working->activity == kCompacting) {
                card.base = SessionStatus::working(kThinking);
                line = kThinking;
            }
            break;
        }
        case CardEvent::Case::noTurnRunning:
            if (isWorking(shown))
                card.base = SessionStatus::idle();
            break;
        case CardEvent::Case::read:
            if (const auto* failed = shown.as<SessionStatus::Failed>()) {
                std::string key = failed->failure.key();
                // Reading the same failure again keeps the first date; a failure with another key
                // gets its own. The failure itself stays on the card.
                if (!(card.readFailure && card.readFailure->key == key)) {
                    card.readFailure = ReadFailure{key, now};
                }
            } else {
                card = card.reading(now, shown);
            }
            break;
        case CardEvent::Case::ended:
            return endedCard(*this);
        case CardEvent::Case::restarted:
            // Restarting matters only to an ended card, which was handled at the top.
            break;
    }
    // The line has been updated by now, so a working base made by normalized() carries the text of
    // this event and not the former one.
    return card.normalized(line);
}

const char* caseName(CardEvent::Case c) {
    // Indexed by the enumerator's value, so the names must stand in the order of CardEvent::Case;
    // a new case needs its name at the same position.
    static constexpr const char* names[] = {"turnStarted",
                                            "activity",
                                            "progressed",
                                            "asked",
                                            "notified",
                                            "promptResolved",
                                            "interrupted",
                                            "turnEnded",
                                            "turnClosedOnQuestion",
                                            "transcriptRead",
                                            "recovered",
                                            "reported",
                                            "asksChanged",
                                            "hostPrompt",
                                            "failureReported",
                                            "failureCleared",
                                            "scheduledTurn",
                                            "unread",
                                            "touched",
                                            "compactionStarted",
                                            "compactionEnded",
                                            "noTurnRunning",
                                            "read",
                                            "ended",
                                            "restarted"};
    return names[static_cast<std::size_t>(c)];
}

// A scheduled turn counts as a look because switching it on runs the same reading() step as the
// read event.
bool CardEvent::isLook() const {
    Case c = kind();
    return c == Case::read || c == Case::unread || c == Case::scheduledTurn;
}

}  // namespace brimlatch
