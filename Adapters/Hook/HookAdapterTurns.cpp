// How a turn ended, as the agent reported it: finished with a summary or a
// next-step box, continued by a stop hook, stopped without prose,
// interrupted or failed; and what becomes of the main agent's held requests
// that nobody answered during the turn.

#include <utility>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Coding/UUID.hpp"
#include "Core/Payload/SummaryLine.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

using Outcome = CardEvent::TurnOutcome;

/// One display line of the text; nothing when there is nothing to show.
std::optional<std::string> summaryOf(const std::optional<std::string>& text, std::ptrdiff_t limit) {
    // Absent text and text that SummaryLine::make reduces to an empty line both come back as
    // nullopt, so callers need only one test for "nothing to show".
    if (!text) {
        return std::nullopt;
    }
    std::string line = SummaryLine::make(*text, limit);
    if (line.empty()) {
        return std::nullopt;
    }
    return line;
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// Sorts the stop into one of four endings, tested in order: continued or interrupted, next-step
// box, no prose, plain finish. The first three return early, so exactly one turnEnded event is
// sent per call, and moving a test changes which ending wins.
void HookAdapter::applyStop(const HookEvent& event) {
    const std::string id = key(event);
    HookSessionState& turn = state(id);
    // The event's own message wins; the text gathered during the turn only fills in when the event
    // carries none.
    const std::optional<std::string> text =
        event.lastAssistantMessage ? event.lastAssistantMessage : turn.turnAssistantText;
    const std::optional<std::string> summary = summaryOf(text, 120);
    // Taken out of the state before any branch, so a box is used by one stop at most. Even a
    // continued or interrupted turn leaves none behind for the next.
    const std::optional<NextStepBox> box = std::exchange(turn.pendingNextStep, std::nullopt);
    const Date now = currentDate();

    if (event.stopHookActive || event.turnWasInterrupted()) {
        diagnostic("stop: not a completion for " + leadingChars(id, 8) + " (stopHookActive=" +
                   flag(event.stopHookActive) + " reason=" + event.stopReason.value_or("-") + ")");
        // When both conditions hold, the stop hook wins and the turn counts as continued, not
        // interrupted.
        const Outcome outcome = event.stopHookActive ? Outcome::continued(summary, box, text)
                                                     : Outcome::stopped("Interrupted");
        // The true here sits where endTurnAsFailed passes its quietly argument; the other endings
        // in this method pass false.
        store_.send(CardEvent::turnEnded(outcome, CardEvent::Evidence::reported()), id, true, now);
        return;
    }
    // Tested ahead of the missing-prose case, so a turn that closes on a box counts as finished
    // even without a summary.
    if (box) {
        diagnostic("stop: " + leadingChars(id, 8) + " ends with a next-step box (ask=" +
                   flag(box->ask.has_value()) + " blocked=" + flag(box->blocked) +
                   " actions=" + std::to_string(box->actions.size()) + ")");
        // The summary comes from the box's recap, with a limit of 400 instead of the 120 used for
        // the message.
        store_.send(CardEvent::turnEnded(Outcome::finished(summaryOf(box->recap, 400), box),
                                         CardEvent::Evidence::reported()),
                    id, false, now);
        return;
    }
    // A missing summary means idle only for an agent that reports its last message; for others it
    // proves nothing, and the turn goes on to finish without one.
    if (event.reportsLastAssistantMessage && !summary) {
        diagnostic("stop: no prose this turn for " + leadingChars(id, 8) + ", idle");
        store_.send(
            CardEvent::turnEnded(Outcome::stopped("Stopped"), CardEvent::Evidence::reported()), id,
            false, now);
        return;
    }
    // Only the log depends on this test; the finished event below is sent either way, with the
    // full text beside the shortened summary.
    if (const Session* session = storedSession(id);
        session && CardState::endsOnShownQuestion(text, session->status)) {
        diagnostic("stop: " + leadingChars(id, 8) +
                   " keeps the question its turn closed on (turn.complete came first)");
    }
    store_.send(CardEvent::turnEnded(Outcome::finished(summary, std::nullopt, text),
                                     CardEvent::Evidence::reported()),
                id, false, now);
}

void HookAdapter::endTurnAsFailed(const std::string& sessionID,
                                  const std::optional<std::string>& turnID,
                                  const std::optional<std::string>& error, bool quietly) {
    const Session* session = storedSession(sessionID);
    if (!session) {
        return;
    }
    // A box left by the failed turn would otherwise be picked up by the next applyStop.
    if (HookSessionState* known = existingState(sessionID)) {
        known->pendingNextStep.reset();
    }
    store_.send(CardEvent::turnEnded(Outcome::stopped("Failed"), CardEvent::Evidence::reported()),
                sessionID, quietly, currentDate());
    // The turn is ended first in either case; a failure already stored is kept and not reported a
    // second time.
    if (store_.hostFailure(sessionID)) {
        diagnostic("stop: " + leadingChars(sessionID, 8) + " failure already on the card (" +
                   error.value_or("-") + ")");
        return;
    }
    diagnostic("stop: " + leadingChars(sessionID, 8) + " turn failed (" +
               error.value_or("no category") + ")" + (quietly ? ", read back quietly" : ""));
    // Looked up afresh because the send above may have changed the store; the code below copes
    // with a null result.
    session = storedSession(sessionID);
    HostFailure failure;
    // Without a turn identifier from the caller, a random one stands in, so separate failures do
    // not share an ID.
    failure.turnID = turnID ? *turnID : UUID::random().uuidString();
    failure.reason = HostFailure::Reason::turnFailed;
    failure.hostName = session && session->isClaudeDesktopHosted() ? "Claude"
                       : engine_.kind == AgentKind::claudeCode     ? "Claude Code"
                                                                   : engine_.displayName;
    failure.error = error;
    store_.reportFailure(failure, sessionID, false, quietly);
}

void HookAdapter::endTurnRequests(const std::string& sessionID) {
    const HookSessionState* known = existingState(sessionID);
    if (!known) {
        return;
    }
    // Shared pointers are copied out, so the requests stay alive and the loop's result stays
    // intact if releasing them alters the session's own list. Requests from subagents are left out
    // and stay held.
    std::vector<std::shared_ptr<PendingDecision>> mains;
    for (const auto& decision : known->decisions) {
        if (!decision->event.agentID) {
            mains.push_back(decision);
        }
    }
    // Requests are kept only if the agent's prompt waits for the hook while its turn does not;
    // otherwise all of the main agent's are released at once.
    if (!profile_->promptWaitsForHook() || profile_->turnWaitsOnHook()) {
        release(mains, sessionID, std::nullopt, std::nullopt, "the turn ended");
        return;
    }
    // The agent's prompt still waits on these helpers though its turn is
    // over: they stay on the card until answered or let go.
    std::vector<std::shared_ptr<PendingDecision>> gone;
    std::string kept;
    for (const auto& decision : mains) {
        if (decision->isOpen()) {
            decision->outlivedItsTurn = true;
            kept += (kept.empty() ? "" : ",") + decision->event.decisionID.value_or("");
        } else {
            gone.push_back(decision);
        }
    }
    // Fewer gone than collected means at least one was kept: with three requests and one already
    // closed, gone holds 1 and the other two are logged as kept.
    if (gone.size() < mains.size()) {
        diagnostic("decision: " + kept + " on " + leadingChars(sessionID, 8) +
                   " outlived its turn, its hook still waits; kept");
    }
    release(gone, sessionID, std::nullopt, std::nullopt, "the turn ended");
}

}  // namespace brimlatch
