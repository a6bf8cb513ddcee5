// Turn ends inferred for engines that never report them: a working session
// that stays quiet for a while, has no tool call open and whose process has
// not been busy meanwhile is done; one whose process is gone is removed.
// Also the grace after which a new session stops waiting for its first
// activity.

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Payload/SummaryLine.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

// A one-shot timer per session stands in for the turn end the engine does not report. Arming
// replaces the earlier timer and notes the process's CPU time; when the timer fires,
// markIdleSessionDone reads it again and either arms once more, removes the session or sends an
// inferred turn end. Timer and reading both live in the session's HookSessionState. The
// first-activity grace works apart from this: its handles sit in graceTimers_, and its callback
// checks the session again when it runs.
void HookAdapter::armIdleDoneIfNeeded(const std::string& sessionID) {
    if (!profile_->infersDoneWhenIdle()) {
        return;
    }
    const Session* session = storedSession(sessionID);
    if (!session || !session->status.is(SessionStatus::Case::working)) {
        invalidateIdleDoneTimer(sessionID);
        return;
    }
    HookSessionState& watched = state(sessionID);
    watched.idleDoneTimer.cancel();
    // Cleared before the new reading, so that without a pid or a CPU reader the value stays empty
    // instead of dating from an earlier arming.
    watched.cpuAtArming.reset();
    if (auto pid = agentPID(sessionID); pid && processCPUTime) {
        watched.cpuAtArming = processCPUTime(*pid);
    }
    watched.idleDoneTimer = MainActor::current().after(
        idleDoneDelay,
        self_.bind([sessionID](HookAdapter& self) { self.markIdleSessionDone(sessionID); }));
}

void HookAdapter::invalidateIdleDoneTimer(const std::string& sessionID) {
    if (HookSessionState* known = existingState(sessionID)) {
        known->idleDoneTimer.cancel();
        known->cpuAtArming.reset();
    }
}

void HookAdapter::markIdleSessionDone(const std::string& sessionID) {
    if (HookSessionState* known = existingState(sessionID)) {
        // This timer has fired, so its handle is dropped. cpuAtArming stays, because the busy
        // check below still compares against it.
        known->idleDoneTimer = TimerHandle();
    }
    const Session* session = storedSession(sessionID);
    if (!session || !session->status.is(SessionStatus::Case::working)) {
        return;
    }
    const std::string shortID = leadingChars(sessionID, 8);
    // A long tool call can be silent, so quiet proves nothing while one is open. Arming again
    // starts a full new delay with a new CPU reading.
    if (hasToolInFlight(sessionID, currentDate())) {
        diagnostic("done: held for " + shortID + ", a tool is still running");
        armIdleDoneIfNeeded(sessionID);
        return;
    }
    if (auto owner = session->terminal.ownerPID;
        owner && processIsAlive && !processIsAlive(*owner)) {
        diagnostic("done: " + shortID + " ended, its process is gone");
        // The session pointer must not be used once the store has removed the session, so nothing
        // below this branch may rely on it.
        store_.send(CardEvent::ended(), sessionID, false, currentDate());
        forget(sessionID);
        store_.remove(sessionID);
        return;
    }
    const HookSessionState* known = existingState(sessionID);
    std::optional<std::uint64_t> armed = known ? known->cpuAtArming : std::nullopt;
    std::optional<std::uint64_t> spent;
    if (auto pid = agentPID(sessionID); pid && processCPUTime) {
        spent = processCPUTime(*pid);
    }
    // The readings are unsigned: 5 after 9 would wrap to a huge difference and look busy, hence
    // the order test first. If either reading is missing the check is skipped and the turn counts
    // as done. A difference of 250'000'000 is logged as 250 ms.
    if (armed && spent && *spent >= *armed && *spent - *armed > busyCPUThreshold) {
        diagnostic("done: held for " + shortID + ", its process is busy (" +
                   std::to_string((*spent - *armed) / 1'000'000) + " ms)");
        armIdleDoneIfNeeded(sessionID);
        return;
    }
    std::optional<std::string> summary;
    if (known && known->lastAssistantText) {
        if (std::string line = SummaryLine::make(*known->lastAssistantText, 120); !line.empty()) {
            summary = std::move(line);
        }
    }
    store_.send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished(std::move(summary)),
                                     CardEvent::Evidence::inferred()),
                sessionID, false, currentDate());
    diagnostic("done: inferred idle for " + shortID);
}

void HookAdapter::scheduleFirstActivityGrace(const std::string& sessionID) {
    // Handles of timers that have run are dropped here, so the list does not grow with each new
    // session.
    std::erase_if(graceTimers_, [](const TimerHandle& timer) { return !timer.isActive(); });
    auto settle = self_.bind([sessionID](HookAdapter& self) {
        const Session* session = self.storedSession(sessionID);
        // An empty flag and a false one both count as settled; activity does not have to cancel
        // the timer.
        if (!session || session->awaitsFirstActivity != true) {
            return;  // activity came in time, or the session went
        }
        self.store_.send(CardEvent::touched(), sessionID, false, currentDate(),
                         [](Session& waiting) { waiting.awaitsFirstActivity.reset(); });
        self.resolveProvenanceIfNeeded(sessionID);
    });
    graceTimers_.push_back(MainActor::current().after(firstActivityGrace, std::move(settle)));
}

}  // namespace brimlatch
