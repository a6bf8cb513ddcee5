// The decision reply a waiting "PermissionRequest" hook prints for the agent,
// in the form Claude Code reads (Codex, Qwen Code and the catalogue agents
// read the same form). The hook helper copies these bytes unchanged.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace brimlatch::PermissionDecision {

/// {"hookSpecificOutput":{"hookEventName":"PermissionRequest","decision":…}}
/// as compact JSON; empty bytes (no answer: the agent asks in its own
/// terminal) when the decision cannot be written as JSON.
std::string envelope(const nlohmann::json& decision);

/// An allowing reply. "updatedInput" is written when given; "updatedPermissions"
/// only when given as an array that is not empty.
std::string allow(const std::optional<nlohmann::json>& updatedInput,
                  const std::optional<nlohmann::json>& updatedPermissions);
std::string allow();

}  // namespace brimlatch::PermissionDecision
