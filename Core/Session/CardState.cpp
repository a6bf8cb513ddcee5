/*
 * Builds a card from a session, works out what it shows, tidies it after a change, and reads and
 * writes its saved form. The agent's own state stays in `base`, while whatever may stand in front
 * of it has fields of its own, so projection() can compute the shown status afresh and the state
 * beneath is still there when the front goes away. cover() supplies the front that hides the
 * agent's state. normalized() comes last, in the constructor as in transition(), because it drops
 * fields that no longer fit the new base.
 */
#include "Core/Session/CardState.hpp"

#include "Core/Coding/Coding.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Session/TurnQuestion.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

bool sameInquiry(const AgentInquiry& a, const AgentInquiry& b) {
    // closesTurn is compared as an optional, so an absent flag differs from false.
    return a.questions == b.questions && a.closesTurn == b.closesTurn;
}

}  // namespace

CardState::CardState(const Session& claim) {
    if (const auto* failed = claim.status.as<SessionStatus::Failed>()) {
        // Marked as the agent's own, so the next turnStarted clears it; a host failure would stay.
        failure = Failure{failed->failure, FailureSource::agent};
        base = SessionStatus::idle();
    } else if (const auto* host = claim.status.as<SessionStatus::WaitingInHost>()) {
        hostPrompt = host->prompt;
        // A host prompt says nothing of the agent's state, so the base is taken to be working on
        // the last activity, which shows again once the prompt goes.
        base = SessionStatus::working(claim.lastActivity);
    } else {
        base = claim.status;
    }
    asks = claim.pendingAsks.value_or(std::vector<PendingAsk>{});
    // With other threads' asks present, the session's request id may belong to one of them, since
    // projection() publishes the shown ask's id. It is taken for the base only when there are
    // none.
    if (asks.empty() && base.isAnswerableAsk())
        requestID = claim.pendingRequestID;
    nextStep = claim.nextStep;
    doneSeenAt = claim.doneSeenAt;
    if (base.is(SessionStatus::Case::done))
        finishedAt = claim.statusSince.value_or(claim.updatedAt);
    *this = normalized(claim.lastActivity);
}

// The order of the checks is the precedence: a host prompt hides a blocking box, and either hides
// a failure.
std::optional<SessionStatus> CardState::cover() const {
    if (hostPrompt)
        return SessionStatus::waitingInHost(*hostPrompt);
    if (nextStep && nextStep->blocked) {
        // The box is dressed as a host request so that it shows through the same waitingInHost
        // status as a real host prompt, under the box's own id.
        HostRequest wrapUp;
        wrapUp.id = nextStep->id;
        wrapUp.method = "mcp__ccd_turn__wrap_up";
        wrapUp.ask = nextStep->ask;
        return SessionStatus::waitingInHost(HostPrompt{{std::move(wrapUp)}, "Claude"});
    }
    if (failure)
        return SessionStatus::failed(failure->value);
    return std::nullopt;
}

std::optional<PendingAsk> CardState::defaultAsk(const std::vector<PendingAsk>& of) {
    // Two passes, so a live ask wins wherever it stands: a stale ask followed by a live one gives
    // the second. If no ask is live and each may no longer ask, the result is empty and the base
    // shows.
    for (const auto& ask : of) {
        if (ask.isLive)
            return ask;
    }
    for (const auto& ask : of) {
        if (!ask.mayNoLongerAsk)
            return ask;
    }
    return std::nullopt;
}

CardState::Projection CardState::projection(bool covered) const {
    if (base.is(SessionStatus::Case::ended))
        return Projection{SessionStatus::ended(), {}, {}};
    Projection result;
    // A held question returns only over a done or idle base; while a turn runs it waits unseen.
    bool restingBase = base.is(SessionStatus::Case::done) || base.is(SessionStatus::Case::idle);
    result.status =
        heldQuestion && restingBase ? SessionStatus::waitingForInput(heldQuestion->inquiry) : base;
    result.pendingRequestID = requestID;
    if (auto ask = defaultAsk(asks)) {
        result.status = ask->status;
        // The id must follow the ask now shown, not the base. A stale ask clears it, which also
        // lets a cover hide that ask below.
        result.pendingRequestID = ask->isLive ? std::optional<std::string>(ask->id) : std::nullopt;
    }
    if (covered) {
        // An answerable request stays in front of whatever covers the card.
        bool answerable = result.status.isAnswerableAsk() && result.pendingRequestID.has_value();
        if (auto shownInstead = cover(); shownInstead && !answerable)
            result.status = *shownInstead;
    }
    if (!asks.empty())
        result.pendingAsks = asks;
    return result;
}

bool CardState::restoresHeldQuestion(const SessionStatus& over) const {
    if (!heldQuestion)
        return false;
    // Asks and covers count here: a held question hidden behind one of them has not come back yet.
    auto shown = projection(true).status;
    const auto* question = shown.as<SessionStatus::WaitingForInput>();
    if (!question || !sameInquiry(question->inquiry, heldQuestion->inquiry))
        return false;
    // A question already shown before the event is not a return. From working to the held question
    // gives true; from that same question to itself gives false.
    const auto* before = over.as<SessionStatus::WaitingForInput>();
    return !(before && sameInquiry(before->inquiry, heldQuestion->inquiry));
}

bool CardState::endsOnShownQuestion(const std::optional<std::string>& words,
                                    const SessionStatus& shown) {
    if (!words)
        return false;
    const auto* waiting = shown.as<SessionStatus::WaitingForInput>();
    if (!waiting || waiting->inquiry.closesTurn != true || waiting->inquiry.questions.empty()) {
        return false;
    }
    // Safe to take the first entry, as an empty list was turned away above; only this first
    // question is compared.
    const std::string& question = waiting->inquiry.questions.front().question;
    if (TurnQuestion::question(*words) == question)
        return true;
    // The words may wrap the question differently from the shown text.
    return unicode::foldedWhitespace(*words).find(unicode::foldedWhitespace(question)) !=
           std::string::npos;
}

CardState CardState::normalized(const std::optional<std::string>& line) const {
    CardState card = *this;
    // This goes before the cover check, which relies on the id being present only for an
    // answerable base.
    if (!card.base.isAnswerableAsk())
        card.requestID.reset();
    if (card.cover() && card.base.isAnswerableAsk() && !card.requestID) {
        // A request that can no longer be answered from here must not stand in
        // front of the cover: the agent is back at work.
        card.base = SessionStatus::working(line);
        card.nextStep.reset();
        card.closingQuestion.reset();
        return card;
    }
    // The box and the closing question describe a turn that is over, so a running or ended card
    // drops them. This is why turnStarted does not clear them itself.
    if (card.base.is(SessionStatus::Case::working) || card.base.is(SessionStatus::Case::ended)) {
        card.nextStep.reset();
        card.closingQuestion.reset();
    }
    return card;
}

void to_json(json& j, const CardState::HeldQuestion& value) {
    j = json::object();
    coding::put(j, "inquiry", value.inquiry);
    coding::put(j, "askedAt", value.askedAt);
}

void from_json(const json& j, CardState::HeldQuestion& value) {
    coding::object(j, "HeldQuestion");
    value.inquiry = coding::required<AgentInquiry>(j, "inquiry");
    value.askedAt = coding::optional<Date>(j, "askedAt");
}

void to_json(json& j, const CardState& value) {
    j = json::object();
    coding::put(j, "generation", value.generation);
    coding::put(j, "base", value.base);
    coding::put(j, "nextStep", value.nextStep);
    coding::put(j, "heldQuestion", value.heldQuestion);
    coding::put(j, "doneSeenAt", value.doneSeenAt);
    coding::put(j, "finishedAt", value.finishedAt);
}

void from_json(const json& j, CardState& value) {
    coding::object(j, "CardState");
    // Starting from a default card clears what the saved form leaves out, such as the request id,
    // asks and failure, even when `value` held an older card.
    value = CardState();
    // Only the base is required; the other saved parts are extras that a
    // damaged value simply drops.
    value.base = coding::required<SessionStatus>(j, "base");
    value.generation = coding::lenient<std::int64_t>(j, "generation").value_or(0);
    value.nextStep = coding::lenient<NextStepBox>(j, "nextStep");
    value.heldQuestion = coding::lenient<CardState::HeldQuestion>(j, "heldQuestion");
    value.doneSeenAt = coding::lenient<Date>(j, "doneSeenAt");
    value.finishedAt = coding::lenient<Date>(j, "finishedAt");
}

}  // namespace brimlatch
