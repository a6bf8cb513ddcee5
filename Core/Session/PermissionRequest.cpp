/*
 * Turns a permission request into a JSON object and back, so both functions must keep using the
 * same four keys.
 */
#include "Core/Session/PermissionRequest.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

void to_json(nlohmann::json& j, const PermissionRequest& value) {
    j = nlohmann::json::object();
    coding::put(j, "toolName", value.toolName);
    coding::put(j, "summary", value.summary);
    coding::put(j, "tool", value.tool);
    coding::put(j, "supportsAlwaysAllow", value.supportsAlwaysAllow);
}

void from_json(const nlohmann::json& j, PermissionRequest& value) {
    coding::object(j, "PermissionRequest");
    value.toolName = coding::required<std::string>(j, "toolName");
    value.summary = coding::required<std::string>(j, "summary");
    // The typed call may be absent; the request can still be shown by its name and summary.
    value.tool = coding::optional<ToolDetail>(j, "tool");
    value.supportsAlwaysAllow = coding::required<bool>(j, "supportsAlwaysAllow");
}

}  // namespace brimlatch
