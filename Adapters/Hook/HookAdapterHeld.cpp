// Held requests as the card's asks: showing a newly held request (or
// answering it at once under the session grant), keeping the card's asks
// equal to the held list, building each ask from its event, and remembering
// denied calls so that a call asked again soon is marked as such.

#include <nlohmann/json.hpp>

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

/// A shell command's stated purpose changes with every retelling; the call
/// is the same without it.
std::optional<ToolDetail> withoutPurpose(const std::optional<ToolDetail>& tool) {
    if (!tool) {
        return tool;
    }
    if (const auto* bash = tool->as<ToolDetail::Bash>()) {
        return ToolDetail(ToolDetail::Bash{bash->command, std::nullopt, bash->background});
    }
    return tool;
}

bool within(Date at, Date now) {
    return now.secondsSince(at) < static_cast<double>(HookAdapter::askedAgainWindow.count());
}

}  // namespace

bool HookAdapter::sameCall(const HookEvent& one, const HookEvent& other) {
    return one.agentID == other.agentID && one.toolName == other.toolName && one.tool == other.tool;
}

std::optional<std::string> HookAdapter::gatedCall(const HookEvent& event,
                                                  const HookSessionState& held) {
    if (event.toolUseID) {
        return event.toolUseID;
    }
    for (auto open = held.openToolCalls.rbegin(); open != held.openToolCalls.rend(); ++open) {
        if (sameCall(*open, event)) {
            return open->toolUseID;
        }
    }
    return std::nullopt;
}

void HookAdapter::present(const std::shared_ptr<PendingDecision>& decision) {
    const HookEvent& event = decision->event;
    const std::string id = key(event);
    if (const Session* session = storedSession(id)) {
        if (session->autoApprovePermissions) {
            SessionStatus status = askStatus(event);
            bool plan = event.tool && event.tool->as<ToolDetail::Plan>();
            if (status.is(SessionStatus::Case::needsPermission) && !plan) {
                decision->resolve(profile_->encodeAllow(std::nullopt, std::nullopt));
                diagnostic("decision: auto-approved " + leadingChars(event.sessionID, 8) +
                           " (session grant)");
                return;
            }
        }
        if (store_.silence().isSilenced(*session)) {
            decision->passToTerminal();
            diagnostic("decision: " + leadingChars(id, 14) + " is hidden from the notch, " +
                       event.decisionID.value_or("a request") + " released without a card");
            return;
        }
    }

    if (!decision->isOpen()) {
        // Its helper left before the request reached the card: nobody waits
        // for an answer, so there is nothing to show.
        return;
    }
    HookSessionState& held = state(id);
    decision->gatedToolUseID = gatedCall(event, held);
    const Date now = currentDate();
    decision->askedAgain = wasJustDenied(event, id, now);

    auto repeat = held.decisions.end();
    if (decision->gatedToolUseID) {
        repeat = std::find_if(held.decisions.begin(), held.decisions.end(), [&](const auto& older) {
            return older->gatedToolUseID == decision->gatedToolUseID &&
                   older->event.agentID == event.agentID;
        });
    }
    if (repeat != held.decisions.end()) {
        // The agent asks again about the call it already waits on: the older
        // helper is let go and the new request takes its place.
        auto older = std::exchange(*repeat, decision);
        older->passToTerminal();
    } else {
        held.decisions.push_back(decision);
    }
    const std::size_t count = held.decisions.size();
    syncAsks(id, std::nullopt, askActivity(event));
    diagnostic(
        "decision: " + event.decisionID.value_or("?") + " waits on " + leadingChars(id, 14) +
        " from " + (event.agentID ? "subagent " + leadingChars(*event.agentID, 8) : "the session") +
        " for " + event.toolName.value_or("a tool") + ", call " +
        (decision->gatedToolUseID ? trailingChars(*decision->gatedToolUseID, 8) : "unbound") +
        "; " + std::to_string(count) + " on the card");
}

void HookAdapter::syncAsks(const std::string& sessionID, std::optional<SessionStatus> next,
                           std::optional<std::string> lastActivity) {
    const Session* session = storedSession(sessionID);
    if (!session) {
        return;
    }
    std::vector<PendingAsk> asks;
    if (const HookSessionState* held = existingState(sessionID)) {
        for (const auto& decision : held->decisions) {
            asks.push_back(ask(*decision, *session));
        }
    }
    store_.send(CardEvent::asksChanged(std::move(asks), std::move(next), std::move(lastActivity)),
                sessionID, false, currentDate());
}

PendingAsk HookAdapter::ask(const PendingDecision& decision, const Session& session) const {
    const HookEvent& event = decision.event;
    PendingAsk made;
    made.id = event.decisionID.value_or(
        "decision-" + std::to_string(std::hash<const PendingDecision*>{}(&decision)));
    made.agentID = event.agentID;
    if (event.agentID) {
        for (const SubagentRun& run : session.runningSubagents) {
            if (run.id == *event.agentID) {
                made.agentName = run.name;
                break;
            }
        }
    }
    if (!made.agentName && event.agentType && !event.agentType->empty()) {
        made.agentName = event.agentType;
    }
    if (!made.agentName && event.agentID) {
        made.agentName = "subagent";
    }
    made.status = askStatus(event);
    made.isLive = decision.isOpen();
    made.mayNoLongerAsk = decision.mayNoLongerAsk;
    made.askedAgain = decision.askedAgain;
    return made;
}

SessionStatus HookAdapter::askStatus(const HookEvent& event) const {
    if (auto desktop = desktopAsk(event)) {
        return desktop->status();
    }
    if (const auto* question = event.tool ? event.tool->as<ToolDetail::Question>() : nullptr) {
        return SessionStatus::waitingForInput(question->inquiry);
    }
    PermissionRequest request;
    request.toolName = event.toolName.value_or("a tool");
    request.summary = event.tool       ? event.tool->title()
                      : event.activity ? *event.activity
                                       : "Needs your permission";
    request.tool = event.tool;
    request.supportsAlwaysAllow = offersStandingRules(event);
    return SessionStatus::needsPermission(std::move(request));
}

std::optional<std::string> HookAdapter::askActivity(const HookEvent& event) const {
    if (auto desktop = desktopAsk(event)) {
        return desktop->summary;
    }
    if (!event.tool) {
        return std::nullopt;
    }
    if (const auto* question = event.tool->as<ToolDetail::Question>()) {
        if (question->inquiry.questions.empty()) {
            return std::nullopt;
        }
        return question->inquiry.questions.front().question;
    }
    return event.tool->title();
}

bool HookAdapter::offersStandingRules(const HookEvent& event) const {
    if (!profile_->forwardsUpdatedPermissions() || !event.permissionSuggestionsJSON) {
        return false;
    }
    auto rules = nlohmann::json::parse(*event.permissionSuggestionsJSON, nullptr, false);
    return rules.is_array() && !rules.empty() &&
           std::all_of(rules.begin(), rules.end(),
                       [](const nlohmann::json& rule) { return rule.is_object(); });
}

std::optional<ClaudeDesktopAsk> HookAdapter::desktopAsk(const HookEvent& event) const {
    if (!event.desktopAsk) {
        return std::nullopt;
    }
    const Session* session = storedSession(key(event));
    if (!session || !session->isClaudeDesktopHosted()) {
        return std::nullopt;
    }
    return event.desktopAsk;
}

void HookAdapter::recordDenial(const HookEvent& event, const std::string& sessionID, Date now) {
    auto& denials = state(sessionID).recentDenials;
    std::erase_if(denials, [&](const DeniedCall& denied) { return !within(denied.at, now); });
    denials.push_back(DeniedCall{event.agentID, event.toolName, withoutPurpose(event.tool), now});
    if (denials.size() > deniedCallLimit) {
        denials.erase(denials.begin(),
                      denials.end() - static_cast<std::ptrdiff_t>(deniedCallLimit));
    }
}

bool HookAdapter::wasJustDenied(const HookEvent& event, const std::string& sessionID,
                                Date now) const {
    const HookSessionState* held = existingState(sessionID);
    if (!held) {
        return false;
    }
    const auto tool = withoutPurpose(event.tool);
    return std::any_of(held->recentDenials.begin(), held->recentDenials.end(),
                       [&](const DeniedCall& denied) {
                           return within(denied.at, now) && denied.agentID == event.agentID &&
                                  denied.toolName == event.toolName && denied.tool == tool;
                       });
}

}  // namespace brimlatch
