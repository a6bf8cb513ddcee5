// Turning the user's answer into the agent's decision: the allow or deny
// object with its updated input and permission rules, encoded by the engine
// profile and written to the waiting helper; denials and session grants are
// remembered, and the request leaves the card.

#include <nlohmann/json.hpp>

#include <algorithm>

#include "Adapters/Hook/HookAdapter.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

using Control = ActionDispatcher::Control;
using GrantScope = ActionDispatcher::GrantScope;
using Outcome = ActionDispatcher::DecisionOutcome;

// The control is tested against one kind after another, and whatever matches none of them is
// reported as a denial. A plan approved with mode "acceptEdits" reads "Plan approved (acceptEdits)
// from notch".
std::string activityLine(const Control& control) {
    if (const auto* approve = control.as<Control::Approve>()) {
        return approve->scope == GrantScope::once
                   ? "Allowed from notch"
                   : std::string("Allowed (") + ActionDispatcher::caseName(approve->scope) +
                         ") from notch";
    }
    if (const auto* plan = control.as<Control::ApprovePlan>()) {
        return plan->mode ? "Plan approved (" + *plan->mode + ") from notch"
                          : "Plan approved from notch";
    }
    if (control.as<Control::Answer>()) {
        return "Answered from notch";
    }
    if (control.as<Control::DenyWithMessage>()) {
        return "Sent feedback from notch";
    }
    return "Denied from notch";
}

// Parsing is told not to throw, so malformed text becomes a discarded value that fails the array
// test. [{"a":1}] passes, while [1] and {} do not. An empty array passes too, so callers that need
// an element must check for it.
std::optional<nlohmann::json> arrayOfObjects(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (!parsed.is_array() ||
        !std::all_of(parsed.begin(), parsed.end(),
                     [](const nlohmann::json& element) { return element.is_object(); })) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

// Must run on the main thread. The answer is matched to an open decision, encoded and delivered
// before the session's records and card are updated. Each early return comes before delivery, so
// the decision it concerns stays open.
Outcome HookAdapter::resolveDecision(const Control& control, const std::string& sessionID,
                                     const std::optional<std::string>& requestID) {
    MainThread::assertOnMainThread();
    std::vector<std::shared_ptr<PendingDecision>> live;
    if (const HookSessionState* held = existingState(sessionID)) {
        // Copying the shared pointers keeps the target alive after it is erased from the session's
        // list below; the event reference is read until the end of the method.
        std::copy_if(held->decisions.begin(), held->decisions.end(), std::back_inserter(live),
                     [](const auto& decision) { return decision->isOpen(); });
    }
    if (live.empty()) {
        return Outcome::nothingHeld;
    }
    // Without a request ID the answer goes to the first open decision in list order.
    std::shared_ptr<PendingDecision> target = live.front();
    // A given ID must match an open decision exactly. There is no fallback to the first one, so a
    // click on an outdated card cannot answer a different request.
    if (requestID) {
        auto named = std::find_if(live.begin(), live.end(), [&](const auto& decision) {
            return decision->event.decisionID == requestID;
        });
        if (named == live.end()) {
            std::string pending;
            for (const auto& decision : live) {
                if (decision->event.decisionID) {
                    pending +=
                        (pending.empty() ? "\"" : ", \"") + *decision->event.decisionID + "\"";
                }
            }
            diagnostic("decision: ignoring stale click for " + *requestID + " (pending are [" +
                       pending + "])");
            return Outcome::staleRequest;
        }
        target = *named;
    }
    const HookEvent& event = target->event;

    std::string bytes;
    if (const auto* approve = control.as<Control::Approve>()) {
        // A session grant is kept on the card, and grantRules returns nothing for this scope, so
        // the agent itself receives a plain allow.
        if (approve->scope == GrantScope::session) {
            store_.send(CardEvent::touched(), sessionID, false, currentDate(),
                        [](Session& session) { session.autoApprovePermissions = true; });
        }
        bytes = profile_->encodeAllow(std::nullopt, grantRules(event, approve->scope));
    } else if (const auto* plan = control.as<Control::ApprovePlan>()) {
        std::optional<nlohmann::json> input;
        const HookSessionState* held = existingState(sessionID);
        // The plan text held in the session state takes precedence over the event's own. If
        // neither exists, no input is echoed back.
        auto text = held && held->verbatimPlan ? held->verbatimPlan : event.rawPlan;
        if (text) {
            input = nlohmann::json{{"plan", *text}};
        }
        std::optional<nlohmann::json> rules;
        if (plan->mode) {
            // The nested braces build an array with one object: mode "acceptEdits" gives
            // [{"type":"setMode","mode":"acceptEdits","destination":"session"}].
            rules = nlohmann::json::array(
                {{{"type", "setMode"}, {"mode", *plan->mode}, {"destination", "session"}}});
        }
        diagnostic("decision: approving plan (mode=" + plan->mode.value_or("unchanged") +
                   ", echo=" + (input ? "true" : "false") + ")");
        bytes = profile_->encodeAllow(input, rules);
    } else if (const auto* answer = control.as<Control::Answer>()) {
        auto input = answerInput(event, answer->selections);
        // Returning before resolve leaves the helper waiting, so the question can still be
        // answered another way.
        if (!input) {
            return Outcome::inexpressible;
        }
        bytes = profile_->encodeAllow(input, std::nullopt);
    } else if (const auto* note = control.as<Control::DenyWithMessage>()) {
        bytes = profile_->encodeDeny(note->text);
    } else {
        bytes = profile_->encodeDeny("Denied from Brimlatch");
    }

    target->resolve(std::move(bytes));
    if (control.denies()) {
        recordDenial(event, sessionID, currentDate());
    }
    // The state is looked up afresh, so no pointer has to stay valid across the store and resolve
    // calls above.
    if (HookSessionState* held = existingState(sessionID)) {
        std::erase(held->decisions, target);
    }
    std::optional<SessionStatus> next;
    // The card's status moves only for a decision without an agentID whose turn is still running:
    // a denial passes idle, anything else passes working with the event's activity. Otherwise next
    // stays empty and syncAsks gets no status.
    if (!event.agentID && !target->outlivedItsTurn) {
        next = control.denies() ? SessionStatus::idle() : SessionStatus::working(event.activity);
    }
    syncAsks(sessionID, std::move(next), activityLine(control));
    diagnostic("decision: resolved " + control.rendering() + " for " +
               event.decisionID.value_or("?") + " on " + leadingChars(sessionID, 8) + " via hook");
    return Outcome::resolved;
}

// Only the "always" scope yields rules. If the suggestions are missing, malformed or empty the
// result is empty as well, and the caller still allows this one request, without a lasting rule.
std::optional<nlohmann::json> HookAdapter::grantRules(const HookEvent& event,
                                                      GrantScope scope) const {
    if (scope != GrantScope::always) {
        return std::nullopt;
    }
    auto rules = arrayOfObjects(event.permissionSuggestionsJSON);
    if (!rules || rules->empty()) {
        return std::nullopt;
    }
    for (auto& rule : *rules) {
        // Overwrites whatever destination was suggested: a rule that arrives with "session" leaves
        // with "localSettings".
        rule["destination"] = "localSettings";
    }
    return rules;
}

// Needs both the raw questions, which are returned unaltered beside the answers, and the parsed
// form, which turns the selections into answers. If any part is missing or the form cannot express
// the selections, the result is empty and resolveDecision reports inexpressible.
std::optional<nlohmann::json> HookAdapter::answerInput(
    const HookEvent& event, const std::vector<std::vector<std::int64_t>>& selections) const {
    auto questions = arrayOfObjects(event.rawQuestionsJSON);
    const auto* form = event.tool ? event.tool->as<ToolDetail::Question>() : nullptr;
    if (!questions || !form) {
        return std::nullopt;
    }
    auto answers = form->inquiry.answers(selections);
    if (!answers) {
        return std::nullopt;
    }
    return nlohmann::json{{"questions", *questions}, {"answers", *answers}};
}

// Does something only for profiles whose turn waits on the hook. Each decision still open for the
// session is handed back, so the agent can ask in its own window.
void HookAdapter::userIsLookingAtHost(const std::string& sessionID) {
    MainThread::assertOnMainThread();
    if (!profile_->turnWaitsOnHook()) {
        return;
    }
    const HookSessionState* held = existingState(sessionID);
    if (!held) {
        return;
    }
    const auto decisions = held->decisions;  // a hand-back syncs the card
    for (const auto& decision : decisions) {
        // Checked inside the loop, not while copying, so a decision that an earlier hand-back has
        // closed is skipped.
        if (decision->isOpen()) {
            handBack(decision, sessionID, true,
                     "the user is looking at its own window, which asks nothing while the hook "
                     "waits");
        }
    }
}

}  // namespace brimlatch
