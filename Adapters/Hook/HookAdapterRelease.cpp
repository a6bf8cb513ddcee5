// Ending a held request without an answer. A release lets the agent ask in
// its own prompt and takes the ask off the card; a hand-back does the same
// but keeps the ask on the card, not live, because the agent now asks in its
// own window and the user may still want to see what it asks.

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Session/Session.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

// Closes held requests and brings the card in line with what is left. A release passes the
// requests to the terminal, takes them off the session's held list and then syncs the card; a
// hand-back skips the middle step, so its closed request stays listed. The other methods choose
// between the two: hookWentAway by whether the lease lapsed, releaseAnsweredElsewhere by finding
// the request that was answered. The held list is shared state, and callers pass release a list of
// their own because it edits that one.
void HookAdapter::release(const std::vector<std::shared_ptr<PendingDecision>>& decisions,
                          const std::string& sessionID, std::optional<SessionStatus> next,
                          std::optional<std::string> lastActivity, const std::string& reason) {
    if (decisions.empty()) {
        return;
    }
    for (const auto& decision : decisions) {
        decision->passToTerminal();
    }
    if (HookSessionState* held = existingState(sessionID)) {
        std::erase_if(held->decisions, [&](const auto& decision) {
            return std::find(decisions.begin(), decisions.end(), decision) != decisions.end();
        });
    }
    // Synced after the list is trimmed, so the released requests are already out of the session's
    // state.
    syncAsks(sessionID, std::move(next), std::move(lastActivity));
    std::string ids;
    for (const auto& decision : decisions) {
        if (decision->event.decisionID) {
            // Requests without an id are left out of the log text; ids "a" and "b" give "a,b".
            ids += (ids.empty() ? "" : ",") + *decision->event.decisionID;
        }
    }
    diagnostic("decision: released " + ids + " on " + leadingChars(sessionID, 8) + " - " + reason);
}

void HookAdapter::releaseAllDecisions(const std::string& sessionID, const std::string& reason) {
    if (const HookSessionState* held = existingState(sessionID)) {
        const auto all = held->decisions;  // release() changes the list
        release(all, sessionID, std::nullopt, std::nullopt, reason);
    }
}

void HookAdapter::handBack(std::shared_ptr<PendingDecision> decision, const std::string& sessionID,
                           bool automatic, const std::string& reason) {
    MainThread::assertOnMainThread();
    if (!decision) {
        return;
    }
    // A hosted session is released outright, so its ask does not stay on the card next to
    // ChatGPT's own prompt.
    if (isHosted(sessionID)) {
        release({decision}, sessionID, std::nullopt, std::nullopt,
                "handed to ChatGPT's own prompt (" + reason + ")");
        return;
    }
    // The request is closed but not erased from held->decisions. Code that walks the list
    // therefore has to test isOpen, as releaseAnsweredElsewhere does.
    decision->passToTerminal();
    // Set only when no user chose the hand-back and the profile's decide hook fires in every mode.
    decision->mayNoLongerAsk = automatic && profile_->decideFiresInEveryMode();
    syncAsks(sessionID, std::nullopt, std::nullopt);
    diagnostic("decision: handed " + decision->event.decisionID.value_or("?") + " on " +
               leadingChars(sessionID, 8) + " back to its host - " + reason);
}

void HookAdapter::hookWentAway(const std::shared_ptr<PendingDecision>& decision) {
    const std::string id = key(decision->event);
    const HookSessionState* held = existingState(id);
    // Compared by pointer, so only this very request counts, not another one of the same session.
    if (!held || std::find(held->decisions.begin(), held->decisions.end(), decision) ==
                     held->decisions.end()) {
        return;  // still being routed, or already gone from the card
    }
    // After a lapsed lease the ask stays on the card, since the agent now asks for itself. In the
    // other case the hook went without an answer and the ask is taken off.
    if (decision->leaseLapsed) {
        handBack(decision, id, true,
                 "nothing renewed its hold for " + std::to_string(helperLeaseWait.count()) +
                     " s, its helper let the agent go");
        return;
    }
    release({decision}, id, std::nullopt, std::nullopt, "its hook went away unanswered");
}

// Prefers the open request whose gated call has the reported id. The result tells the caller
// whether a request was released here.
bool HookAdapter::releaseAnsweredElsewhere(const std::string& sessionID,
                                           const std::optional<std::string>& toolUseID) {
    MainThread::assertOnMainThread();
    std::vector<std::shared_ptr<PendingDecision>> live;
    if (const HookSessionState* held = existingState(sessionID)) {
        // Handed-back requests are still listed but closed, so they are filtered out. The copy
        // keeps the list's order, which the fallback below relies on.
        std::copy_if(held->decisions.begin(), held->decisions.end(), std::back_inserter(live),
                     [](const auto& decision) { return decision->isOpen(); });
    }
    const std::string call = toolUseID ? trailingChars(*toolUseID, 8) : "-";
    if (toolUseID) {
        auto match = std::find_if(live.begin(), live.end(), [&](const auto& decision) {
            // toolUseID is set here, so a request without a gated call id cannot match by both
            // being empty.
            return decision->gatedToolUseID == toolUseID;
        });
        if (match != live.end()) {
            release({*match}, sessionID, std::nullopt, std::nullopt,
                    "answered in the terminal (bridge, call " + call + ", matched=true)");
            return true;
        }
    }
    if (live.empty()) {
        diagnostic("decision: bridge says " + leadingChars(sessionID, 14) +
                   " was answered in the terminal; no open request here (call " + call + ")");
        return false;
    }
    // With no id, or one that matches nothing, the first open request in the list is taken as the
    // answered one. With two open, the second stays held.
    release({live.front()}, sessionID, std::nullopt, std::nullopt,
            "answered in the terminal (bridge, call " + call + ", matched=false)");
    return true;
}

}  // namespace brimlatch
