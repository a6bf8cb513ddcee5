// One open ask of one of a session's threads (a subagent's request or question,
// or a parallel request), answered under its own request identifier.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Core/Session/SessionStatus.hpp"

namespace brimlatch {

struct PendingAsk {
    /// The request identifier the ask is answered under.
    std::string id;
    /// The asking subagent, matched against `SubagentRun::id`.
    std::optional<std::string> agentID;
    /// The subagent's type name when its identifier is unknown.
    std::optional<std::string> agentName;
    /// A permission request or a question; anything else reads as a generic request.
    SessionStatus status;
    /// An answer can still reach the waiting agent.
    bool isLive = false;
    /// The agent may have moved on without the answer: shown quietly, never preferred.
    bool mayNoLongerAsk = false;
    bool askedAgain = false;

    friend bool operator==(const PendingAsk&, const PendingAsk&) = default;

    /// The one-line text of the ask.
    std::string summary() const;
};

void to_json(nlohmann::json& j, const PendingAsk& value);
void from_json(const nlohmann::json& j, PendingAsk& value);

}  // namespace brimlatch
