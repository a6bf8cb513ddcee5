// Values shared by the card and session tests.
#pragma once

#include "Core/Session/CardEvent.hpp"
#include "Core/Session/CardState.hpp"
#include "Core/Session/Session.hpp"

namespace brimlatch::testing {

// The final true is closesTurn, which marks a question that ended a turn. It offers no options, so
// a newer closing question can take its place.
inline AgentInquiry closingQuestion(std::string text) {
    return AgentInquiry{{AgentQuestion{std::move(text), {}, std::nullopt, false}}, true};
}

// Has options and leaves closesTurn unset, so a card does not hold it over when the next turn
// starts.
inline AgentInquiry toolQuestion(std::string text) {
    return AgentInquiry{
        {AgentQuestion{std::move(text), {{"Yes", {}}, {"No", {}}}, std::nullopt, false}},
        std::nullopt};
}

inline PermissionRequest permission(std::string summary = "ls -la") {
    return PermissionRequest{"Bash", std::move(summary), std::nullopt, true};
}

inline HostPrompt hostPrompt() {
    HostRequest request;
    request.id = "h1";
    request.method = "item/commandExecution/requestApproval";
    return HostPrompt{{request}, "Codex"};
}

// A card marks a failure as read under its turnID, or under the reason when there is none, so pass
// an identifier to get a failure that counts as new.
inline HostFailure failure(std::optional<std::string> turnID = std::nullopt,
                           HostFailure::Reason reason = HostFailure::Reason::programError) {
    return HostFailure{std::move(turnID), reason, "Herdr", std::nullopt};
}

inline NextStepBox box(bool blocked = false) {
    NextStepBox b;
    b.id = "box1";
    b.recap = "Did the thing";
    b.ask = "Ship it?";
    b.blocked = blocked;
    return b;
}

inline PendingAsk ask(std::string id, SessionStatus status, bool live,
                      bool mayNoLongerAsk = false) {
    return PendingAsk{std::move(id), "agent-1",      "Explore", std::move(status),
                      live,          mayNoLongerAsk, false};
}

// Stores requestID as given, without tidying up, so a test can build a card that a transition
// would change, such as idle with an identifier.
inline CardState cardWith(SessionStatus base, std::optional<std::string> requestID = std::nullopt) {
    CardState card;
    card.base = std::move(base);
    card.requestID = std::move(requestID);
    return card;
}

// The two dates differ so that a test can tell which one a value was taken from.
inline Session session(SessionStatus status = SessionStatus::idle()) {
    Session s;
    s.id = "claude:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    s.agent = AgentKind::claudeCode;
    s.cwd = "/Users/me/project";
    s.status = std::move(status);
    s.startedAt = Date{100};
    s.updatedAt = Date{200};
    return s;
}

}  // namespace brimlatch::testing
