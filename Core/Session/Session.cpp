/*
 * Keeps a session's visible status in step with its card, and saves and loads the whole record. A
 * card enters through adoption, which overwrites the projected fields and then moves the two
 * clocks according to why the card came. The finish mark and the read state are derived from those
 * fields on demand, so they are right only once the card has been adopted. Before saving, a copy
 * is reduced to what still holds after a restart, and the JSON functions write and read the record
 * field by field.
 */
#include "Core/Session/Session.hpp"

#include <functional>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {

bool bothTurnClosingWithDifferentQuestions(const SessionStatus& before,
                                           const SessionStatus& after) {
    const auto* a = before.as<SessionStatus::WaitingForInput>();
    const auto* b = after.as<SessionStatus::WaitingForInput>();
    return a && b && a->inquiry.closesTurn == true && b->inquiry.closesTurn == true &&
           a->inquiry.questions != b->inquiry.questions;
}

}  // namespace

// Replaces the card first, then the fields projected from it, and moves the clocks last, because
// the clock rules compare the old status with the new one.
void Session::adopt(const CardState& newCard, Date at, const CardTiming& timing) {
    // Taken before the projection overwrites `status`; the transition rules below need it to see
    // whether the session was already asking.
    const SessionStatus oldStatus = status;
    card = newCard;
    auto shown = newCard.projection(true);
    status = std::move(shown.status);
    pendingRequestID = std::move(shown.pendingRequestID);
    pendingAsks = std::move(shown.pendingAsks);
    nextStep = newCard.nextStep;
    doneSeenAt = newCard.doneSeenAt;

    switch (timing.kind) {
        case CardTiming::Kind::claim:
            // A claimed record carries on the clock of the one it replaces while the status group
            // is the same. If that record had no time, this session's own value stays.
            if (timing.previous && timing.previous->status.isSameGroup(status)) {
                if (timing.previous->statusSince)
                    statusSince = timing.previous->statusSince;
            } else if (timing.previous) {
                // The group changed with the claim, so the present status begins now.
                statusSince = at;
            } else if (!statusSince) {
                // With no earlier record, a time the session already carries is kept and only a
                // missing one is filled in.
                statusSince = at;
            }
            break;
        case CardTiming::Kind::transition:
            // The attention clock runs only while the session is asking, so leaving that group
            // clears it.
            if (!status.isAsking()) {
                attentionSince.reset();
            } else if (newCard.restoresHeldQuestion(oldStatus)) {
                // A question held over a turn keeps the time it first drew attention.
                if (newCard.heldQuestion->askedAt) {
                    // Using the original time means a question asked at 10:00 and shown again at
                    // 10:05 counts as waiting since 10:00.
                    attentionSince = newCard.heldQuestion->askedAt;
                } else if (!attentionSince) {
                    attentionSince = at;
                }
            } else if (!oldStatus.isAsking() || !attentionSince ||
                       bothTurnClosingWithDifferentQuestions(oldStatus, status)) {
                // Restarts the wait when asking begins, when no time is known, or when one
                // turn-closing question gives way to a different one. Other moves between asks,
                // such as from a permission to a question, keep the earlier time.
                attentionSince = at;
            }
            // Works on groups, not cases: going from a permission to a question leaves this clock
            // alone.
            if (!oldStatus.isSameGroup(status) || !statusSince)
                statusSince = at;
            break;
        // A look is not agent activity, so `statusSince` stays as it is and the attention clock is
        // only cleared or filled in, never restarted.
        case CardTiming::Kind::look:
            if (!status.isAsking()) {
                attentionSince.reset();
            } else if (!attentionSince) {
                attentionSince = at;
            }
            break;
        // Restored sessions keep both clocks as they were saved.
        case CardTiming::Kind::restore:
            break;
    }
}

// Identifies a finish by its time when done and by the failure's key when failed; a session in any
// other status has no mark.
std::optional<Session::FinishMark> Session::finishMark() const {
    if (status.is(SessionStatus::Case::done)) {
        if (card && card->finishedAt)
            return FinishMark::done(*card->finishedAt);
        // Without a finish time on the card, the start of the done status stands in, and failing
        // that the last update. That last fallback gives a new mark whenever `updatedAt` moves.
        return FinishMark::done(statusSince.value_or(updatedAt));
    }
    if (const auto* failed = status.as<SessionStatus::Failed>()) {
        return FinishMark::failure(failed->failure.key());
    }
    return std::nullopt;
}

// Only done and failed sessions can be read or unread. Done depends on whether `doneSeenAt` is
// set, while a failure is matched by key.
std::optional<Session::Readness> Session::readness() const {
    if (status.is(SessionStatus::Case::done))
        return doneSeenAt ? Readness::read : Readness::unread;
    if (const auto* failed = status.as<SessionStatus::Failed>()) {
        // Comparing keys makes a later failure with another key unread again, even though an
        // earlier one was read.
        bool read = card && card->readFailure && card->readFailure->key == failed->failure.key();
        return read ? Readness::read : Readness::unread;
    }
    return std::nullopt;
}

// Works on copies, so the live session keeps its asks and request. A session without a card gets
// one built from its own fields.
Session Session::preparedForDisk() const {
    CardState saved = card ? *card : CardState(*this);
    if (!saved.asks.empty()) {
        // The ask the card was showing is written as its own state, so that a
        // restored card shows what the user last saw, without a live request.
        if (auto ask = CardState::defaultAsk(saved.asks))
            saved.base = ask->status;
    }
    // Must follow the step above, which takes the shown ask's status from this list before it is
    // emptied.
    saved.asks.clear();
    saved.requestID.reset();
    saved.hostPrompt.reset();
    saved.failure.reset();
    saved.announcedFailure.reset();
    saved.readFailure.reset();
    saved.scheduledTurn = false;

    Session copy = *this;
    // Projected only after the live parts are gone, so the saved status agrees with the saved
    // card.
    copy.status = saved.projection(false).status;
    copy.pendingAsks.reset();
    copy.pendingRequestID.reset();
    copy.nextStep = saved.nextStep;
    copy.doneSeenAt = saved.doneSeenAt;
    // Moved last, because the lines above still read from `saved`.
    copy.card = std::move(saved);
    return copy;
}

// Hashes the time of a done mark or the key of a failure, the same value that tells two marks of
// one kind apart. Unequal marks may still collide, which hash containers settle with `==`.
std::size_t hashValue(const Session::FinishMark& value) {
    if (const auto* done = std::get_if<Session::FinishMark::Done>(&value.value)) {
        return std::hash<double>{}(done->at.secondsSinceReferenceDate);
    }
    return std::hash<std::string>{}(std::get<Session::FinishMark::Failure>(value.value).key) ^
           0x5bd1e995;
}

// Writes the projected fields as well as the card. A field added here needs its counterpart in
// `from_json` under the same key, or it is lost on the next load.
void to_json(json& j, const Session& v) {
    j = json::object();
    coding::put(j, "id", v.id);
    coding::put(j, "agent", v.agent);
    coding::put(j, "cwd", v.cwd);
    coding::put(j, "status", v.status);
    coding::put(j, "lastActivity", v.lastActivity);
    coding::put(j, "startedAt", v.startedAt);
    coding::put(j, "updatedAt", v.updatedAt);
    coding::put(j, "terminal", v.terminal);
    coding::put(j, "transcriptPath", v.transcriptPath);
    coding::put(j, "permissionMode", v.permissionMode);
    coding::put(j, "autoModeSeen", v.autoModeSeen);
    coding::put(j, "autoApprovePermissions", v.autoApprovePermissions);
    coding::put(j, "pendingRequestID", v.pendingRequestID);
    coding::put(j, "pendingAsks", v.pendingAsks);
    coding::put(j, "attentionSince", v.attentionSince);
    coding::put(j, "statusSince", v.statusSince);
    coding::put(j, "turnFiles", v.turnFiles);
    coding::put(j, "context", v.context);
    coding::put(j, "promptCache", v.promptCache);
    coding::put(j, "detectedName", v.detectedName);
    coding::put(j, "detectedBrand", v.detectedBrand);
    coding::put(j, "machine", v.machine);
    coding::put(j, "remotePID", v.remotePID);
    coding::put(j, "aiTitle", v.aiTitle);
    coding::put(j, "harnessVersion", v.harnessVersion);
    coding::put(j, "harnessEntrypoint", v.harnessEntrypoint);
    coding::put(j, "runningSubagents", v.runningSubagents);
    coding::put(j, "subagentsDone", v.subagentsDone);
    coding::put(j, "plan", v.plan);
    coding::put(j, "foldedAgents", v.foldedAgents);
    coding::put(j, "firstPrompt", v.firstPrompt);
    coding::put(j, "doneSeenAt", v.doneSeenAt);
    coding::put(j, "admittedAt", v.admittedAt);
    coding::put(j, "awaitsFirstActivity", v.awaitsFirstActivity);
    coding::put(j, "desktopLocalID", v.desktopLocalID);
    coding::put(j, "nextStep", v.nextStep);
    coding::put(j, "gitBranch", v.gitBranch);
    coding::put(j, "isLinkedWorktree", v.isLinkedWorktree);
    coding::put(j, "card", v.card);
}

// Takes the status and the other projected fields as they were saved instead of projecting them
// from the card again, so loading moves no clock.
void from_json(const json& j, Session& v) {
    using coding::optional;
    using coding::required;
    coding::object(j, "Session");
    v.id = required<std::string>(j, "id");
    v.agent = required<AgentKind>(j, "agent");
    v.cwd = required<std::string>(j, "cwd");
    v.status = required<SessionStatus>(j, "status");
    v.lastActivity = optional<std::string>(j, "lastActivity");
    v.startedAt = required<Date>(j, "startedAt");
    v.updatedAt = required<Date>(j, "updatedAt");
    v.terminal = required<TerminalBinding>(j, "terminal");
    v.transcriptPath = optional<std::string>(j, "transcriptPath");
    v.permissionMode = optional<std::string>(j, "permissionMode");
    v.autoModeSeen = optional<bool>(j, "autoModeSeen");
    v.autoApprovePermissions = required<bool>(j, "autoApprovePermissions");
    v.pendingRequestID = optional<std::string>(j, "pendingRequestID");
    v.pendingAsks = optional<std::vector<PendingAsk>>(j, "pendingAsks");
    v.attentionSince = optional<Date>(j, "attentionSince");
    v.statusSince = optional<Date>(j, "statusSince");
    v.turnFiles = optional<std::vector<FileChange>>(j, "turnFiles");
    v.context = optional<ContextUsage>(j, "context");
    v.promptCache = optional<PromptCache>(j, "promptCache");
    v.detectedName = optional<std::string>(j, "detectedName");
    v.detectedBrand = optional<AgentBrand>(j, "detectedBrand");
    v.machine = optional<std::string>(j, "machine");
    v.remotePID = optional<std::int64_t>(j, "remotePID");
    v.aiTitle = optional<std::string>(j, "aiTitle");
    v.harnessVersion = optional<std::string>(j, "harnessVersion");
    v.harnessEntrypoint = optional<std::string>(j, "harnessEntrypoint");
    // Required, so an empty list has to be written as a list; `foldedAgents` may be missing
    // instead.
    v.runningSubagents = required<std::vector<SubagentRun>>(j, "runningSubagents");
    v.subagentsDone = required<std::int64_t>(j, "subagentsDone");
    v.plan = optional<TaskPlan>(j, "plan");
    v.foldedAgents = optional<std::vector<SubagentRun>>(j, "foldedAgents");
    v.firstPrompt = optional<std::string>(j, "firstPrompt");
    v.doneSeenAt = optional<Date>(j, "doneSeenAt");
    v.admittedAt = optional<Date>(j, "admittedAt");
    v.awaitsFirstActivity = optional<bool>(j, "awaitsFirstActivity");
    v.desktopLocalID = optional<std::string>(j, "desktopLocalID");
    v.nextStep = optional<NextStepBox>(j, "nextStep");
    v.gitBranch = optional<std::string>(j, "gitBranch");
    v.isLinkedWorktree = optional<bool>(j, "isLinkedWorktree");
    v.card = optional<CardState>(j, "card");
}

}  // namespace brimlatch
