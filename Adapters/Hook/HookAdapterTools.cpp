// The bookkeeping of a session's tool calls: which are open and which call
// identifiers it used lately, binding a held request to the call it is about
// once that call starts, the calls in flight of engines whose turn end is
// inferred from quiet time, plan updates, and a next-step box kept for the
// turn's end.

#include <algorithm>
#include <limits>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Coding/UUID.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Text/Unicode.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {
namespace {

using Name = HookEvent::Name;

// Keeps the per-session lists and counters that tell which tool calls are under way. trackToolCall
// records calls by id and ties waiting requests to them through gatedToolUseID, which
// applyTranscript later compares with the results in the transcript. openTool and closeTool keep a
// plain count for profiles that infer a turn's end from quiet, and hasToolInFlight reads it.
// Closing and asking go through existingState, so they create nothing for an unknown session,
// while recording goes through state.
template <class List>
void keepNewest(List& list, std::size_t limit) {
    if (list.size() > limit) {
        // With five entries and a limit of three, the two oldest go. The size check above keeps
        // end minus limit from pointing before the start.
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(limit));
    }
}

}  // namespace

void HookAdapter::trackToolCall(const HookEvent& event) {
    if (!event.toolUseID) {
        return;
    }
    const std::string& call = *event.toolUseID;
    // A finished call leaves the open list but stays in recentCallIDs, because applyTranscript
    // must still recognise its result as announced when it reaches the file.
    if (event.name == Name::postToolUse || event.name == Name::postToolUseFailure) {
        if (HookSessionState* known = existingState(key(event))) {
            std::erase_if(known->openToolCalls,
                          [&](const HookEvent& open) { return open.toolUseID == call; });
        }
        return;
    }
    if (event.name != Name::preToolUse) {
        return;
    }
    HookSessionState& session = state(key(event));
    // A repeated start replaces the earlier entry, so a call is listed once and counts as the
    // newest.
    std::erase_if(session.openToolCalls,
                  [&](const HookEvent& open) { return open.toolUseID == call; });
    session.openToolCalls.push_back(event);
    keepNewest(session.openToolCalls, openToolCallLimit);
    session.recentCallIDs.push_back(call);
    keepNewest(session.recentCallIDs, HookSessionState::recentCallLimit);

    // A request that arrived before its call started learns the call now.
    for (const auto& decision : session.decisions) {
        const bool waits = decision->isOpen() || desktopAsk(decision->event);
        // A request that already has its call is passed over, and the search stops at the first
        // match. Two like requests are thus bound one by one, the earlier in the list to the first
        // call that starts.
        if (waits && !decision->gatedToolUseID && sameCall(decision->event, event)) {
            decision->gatedToolUseID = call;
            diagnostic("decision: " + decision->event.decisionID.value_or("?") +
                       " bound late to call " + trailingChars(call, 8));
            break;
        }
    }
}

void HookAdapter::applyPlanUpdate(const HookEvent& event) {
    // A subagent's plan is left out, so it does not mix with the main agent's plan on the card.
    if (!event.planUpdate || event.agentID) {
        return;
    }
    store_.send(CardEvent::touched(), key(event), false, currentDate(), [&](Session& session) {
        if (!session.plan) {
            session.plan = TaskPlan{};
        }
        session.plan->apply(*event.planUpdate);
    });
}

void HookAdapter::openTool(const std::string& sessionID) {
    if (!profile_->infersDoneWhenIdle()) {
        return;
    }
    HookSessionState& session = state(sessionID);
    // Stops at the maximum, since going past it would overflow a signed integer.
    if (session.toolsInFlight < std::numeric_limits<std::int64_t>::max()) {
        ++session.toolsInFlight;
    }
    // Marks when the count last left zero: with calls opened at seconds 10 and 40, the time stays
    // 10 until both are closed.
    if (!session.toolInFlightSince) {
        session.toolInFlightSince = currentDate();
    }
}

void HookAdapter::closeTool(const std::string& sessionID) {
    HookSessionState* known = existingState(sessionID);
    if (!profile_->infersDoneWhenIdle() || !known) {
        return;
    }
    // An end without a recorded start would take 0 to -1; it is held at 0, so the next start still
    // counts as one.
    known->toolsInFlight = std::max<std::int64_t>(known->toolsInFlight - 1, 0);
    if (known->toolsInFlight == 0) {
        known->toolInFlightSince.reset();
    }
}

void HookAdapter::closeAllTools(const std::string& sessionID) {
    if (HookSessionState* known = existingState(sessionID)) {
        known->toolsInFlight = 0;
        known->toolInFlightSince.reset();
    }
}

bool HookAdapter::hasToolInFlight(const std::string& sessionID, Date now) {
    const HookSessionState* known = existingState(sessionID);
    if (!known || known->toolsInFlight < 1) {
        return false;
    }
    // Without a start time the call's age cannot be judged, so it counts as running.
    if (!known->toolInFlightSince) {
        return true;
    }
    // The age runs from the oldest start of the present stretch, and passing the limit clears the
    // whole count, not one call. This question therefore changes state.
    if (now.secondsSince(*known->toolInFlightSince) >
        static_cast<double>(lostToolCallAge.count())) {
        diagnostic("tool: presuming the open tool on " + leadingChars(sessionID, 8) + " is lost");
        closeAllTools(sessionID);
        return false;
    }
    return true;
}

void HookAdapter::recordNextStepIfShown(const HookEvent& event) {
    const auto* shown = event.tool ? event.tool->as<ToolDetail::NextStep>() : nullptr;
    if (event.agentID || !shown) {
        return;
    }
    const std::string id = key(event);
    // The box is kept only if the tool's answer, after trimming, begins with the marker; another
    // answer or none is logged and leaves an earlier pending box in place.
    if (event.toolResponseText && unicode::trimmedWhitespaceAndNewlines(*event.toolResponseText)
                                      .starts_with(shownNextStepMarker)) {
        NextStepBox box = shown->box;
        // The call's id is used when there is one, otherwise a random one, so the box has an id
        // either way.
        box.id = event.toolUseID.value_or(UUID::random().uuidString());
        state(id).pendingNextStep = std::move(box);
        return;
    }
    diagnostic("next-step: " + leadingChars(id, 8) + " box not shown: " +
               (event.toolResponseText ? leadingChars(*event.toolResponseText, 60) : "no result"));
}

}  // namespace brimlatch
