// A permission decision an agent waits for.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Core/Payload/ToolDetail.hpp"

namespace brimlatch {

struct PermissionRequest {
    /// The agent's name for the tool it wants to run.
    std::string toolName;
    /// One-line description of the call, shown on the card.
    std::string summary;
    /// The typed tool call, when it could be read.
    std::optional<ToolDetail> tool;
    /// The agent accepts a standing permission (allow always) as the answer.
    bool supportsAlwaysAllow = false;

    friend bool operator==(const PermissionRequest&, const PermissionRequest&) = default;
};

void to_json(nlohmann::json& j, const PermissionRequest& value);
void from_json(const nlohmann::json& j, PermissionRequest& value);

}  // namespace brimlatch
