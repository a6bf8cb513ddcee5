// Requests answered outside the notch, in the application that hosts the
// agent: Claude's desktop app asks in its own window, so its requests are let
// go at once and followed on the card as asks that are not live; an agent's
// own prompt is known to be answered when its call runs or starts.

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Session/Session.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

void HookAdapter::holdForDesktop(const std::shared_ptr<PendingDecision>& decision) {
    // The agent waits on the desktop app's own window, not on its hook.
    decision->passToTerminal();
    const HookEvent& event = decision->event;
    const std::string id = key(event);
    if (event.name == HookEvent::Name::permissionRequest) {
        openTool(id);
    }
    HookSessionState& held = state(id);
    decision->gatedToolUseID = gatedCall(event, held);

    auto waiting =
        std::find_if(held.decisions.begin(), held.decisions.end(), [&](const auto& older) {
            if (older->event.agentID != event.agentID || !desktopAsk(older->event)) {
                return false;
            }
            if (older->gatedToolUseID && decision->gatedToolUseID) {
                return *older->gatedToolUseID == *decision->gatedToolUseID;
            }
            return older->event.toolName == event.toolName && older->event.tool == event.tool;
        });
    if (waiting != held.decisions.end()) {
        if (!(*waiting)->gatedToolUseID) {
            (*waiting)->gatedToolUseID = decision->gatedToolUseID;
        }
        diagnostic("decision: " + event.decisionID.value_or("?") + " on " + leadingChars(id, 8) +
                   " is the Claude app's wait already on the card; left to the app");
        return;
    }

    held.decisions.push_back(decision);
    syncAsks(id, std::nullopt, askActivity(event));
    diagnostic(
        "decision: " + event.decisionID.value_or("?") + " waits on the Claude app for " +
        leadingChars(id, 14) + ", " + event.toolName.value_or("a tool") + ", call " +
        (decision->gatedToolUseID ? trailingChars(*decision->gatedToolUseID, 8) : "unbound") +
        "; left to the app");
}

void HookAdapter::raiseDesktopWaitIfNeeded(const HookEvent& event) {
    auto desktop = desktopAsk(event);
    if (!desktop || !desktop->waitsOnCall || !event.toolUseID) {
        return;
    }
    HookEvent wait = event;
    wait.decisionID = "claude-app-" + *event.toolUseID;
    // No helper waits on this one: the app blocks the call itself.
    holdForDesktop(std::make_shared<PendingDecision>(std::move(wait), currentDate(),
                                                     [](std::optional<std::string>) {}));
}

bool HookAdapter::answersHostPrompt(const HookEvent& event) {
    HookSessionState* known = existingState(key(event));
    if (!known || !known->hostPromptCall || !sameCall(event, *known->hostPromptCall)) {
        return false;
    }
    known->hostPromptCall.reset();
    const Session* session = storedSession(key(event));
    if (!session || !session->status.is(SessionStatus::Case::needsPermission) ||
        !known->decisions.empty()) {
        return false;
    }
    diagnostic("decision: " + leadingChars(event.sessionID, 8) +
               " its own prompt was answered there, " + event.toolName.value_or("the call") +
               " ran");
    return true;
}

void HookAdapter::releaseAnsweredInHost(const HookEvent& startedBy) {
    const std::string id = key(startedBy);
    const HookSessionState* known = existingState(id);
    if (!known) {
        return;
    }
    auto answered =
        std::find_if(known->decisions.begin(), known->decisions.end(), [&](const auto& decision) {
            return !decision->isOpen() && sameCall(decision->event, startedBy);
        });
    if (answered != known->decisions.end()) {
        release({*answered}, id, std::nullopt, std::nullopt,
                "its call started: answered in the agent's own prompt");
    }
}

}  // namespace brimlatch
