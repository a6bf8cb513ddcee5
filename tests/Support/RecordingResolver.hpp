// A decision resolver that takes every answer and remembers it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/DecisionResolver.hpp"

namespace brimlatch::testing {

// Stands in for a resolver in tests: each decision is added to a list in the order it arrives,
// with its control, session and optional request, and answered as resolved, so the caller sees
// success. Being told where the user looks leaves no trace.
class RecordingResolver : public DecisionResolver {
  public:
    struct Call {
        ActionDispatcher::Control control;
        std::string sessionID;
        std::optional<std::string> requestID;
    };
    std::vector<Call> calls;

    ActionDispatcher::DecisionOutcome resolveDecision(
        const ActionDispatcher::Control& control, const std::string& sessionID,
        const std::optional<std::string>& requestID) override {
        calls.push_back({control, sessionID, requestID});
        return ActionDispatcher::DecisionOutcome::resolved;
    }
    void userIsLookingAtHost(const std::string&) override {}
};

}  // namespace brimlatch::testing
