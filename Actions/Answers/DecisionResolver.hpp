// What answers the held requests of one session-identifier namespace: a hook
// adapter for its engine's sessions, or another source's adapter. The answer
// dispatcher finds it by the namespace and asks it to deliver. Main actor only.
#pragma once

#include <optional>
#include <string>

#include "Actions/Answers/ActionDispatcher.hpp"

namespace brimlatch {

class DecisionResolver {
  public:
    virtual ~DecisionResolver() = default;

    /// Delivers the answer to the session's held request (`requestID`, or
    /// the oldest one) and says what became of it. Synchronous.
    virtual ActionDispatcher::DecisionOutcome resolveDecision(
        const ActionDispatcher::Control& control, const std::string& sessionID,
        const std::optional<std::string>& requestID) = 0;
    /// The user is already looking at the application that hosts the session.
    virtual void userIsLookingAtHost(const std::string& sessionID) = 0;
};

}  // namespace brimlatch
