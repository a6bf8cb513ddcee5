/*
 * Writes the capability flags to a JSON object and reads them back under the same keys. The two
 * functions must be changed together, since reading asks for each flag as required and does not
 * fall back on the struct's defaults.
 */
#include "Core/Agents/AgentCapabilities.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

void to_json(nlohmann::json& j, const AgentCapabilities& value) {
    j = nlohmann::json::object();
    coding::put(j, "hasLiveActivity", value.hasLiveActivity);
    coding::put(j, "canApprove", value.canApprove);
    coding::put(j, "canDeny", value.canDeny);
    coding::put(j, "canAnswer", value.canAnswer);
    coding::put(j, "canJump", value.canJump);
}

void from_json(const nlohmann::json& j, AgentCapabilities& value) {
    coding::object(j, "AgentCapabilities");
    value.hasLiveActivity = coding::required<bool>(j, "hasLiveActivity");
    value.canApprove = coding::required<bool>(j, "canApprove");
    value.canDeny = coding::required<bool>(j, "canDeny");
    value.canAnswer = coding::required<bool>(j, "canAnswer");
    value.canJump = coding::required<bool>(j, "canJump");
}

}  // namespace brimlatch
