/*
 * Supplies what a profile gets when it overrides nothing: no automatic mode, and decisions in the
 * shared hook-output form. The default encoders reach PermissionDecision through HookOutputForm,
 * whose functions a profile can also call directly with changed arguments. Two static helpers, an
 * identifier check and a mode comparison, serve the derived profiles.
 */
#include "Adapters/Engines/EngineProfile.hpp"

#include <nlohmann/json.hpp>

#include "Ingestion/Hooks/PermissionDecision.hpp"

namespace brimlatch {

std::optional<std::string> EngineProfile::autoMode(const HookEvent&) const {
    return std::nullopt;
}

std::string EngineProfile::encodeAllow(
    const std::optional<nlohmann::json>& updatedInput,
    const std::optional<nlohmann::json>& updatedPermissions) const {
    return HookOutputForm::allow(updatedInput, updatedPermissions);
}

std::string EngineProfile::encodeDeny(const std::string& message) const {
    return HookOutputForm::deny(message);
}

bool EngineProfile::namesOneSession(std::string_view sessionID) {
    // ".." is refused anywhere, so "a..b" fails while "a.b" passes. A NUL would end the name early
    // in calls that take C strings.
    return !sessionID.empty() && sessionID.find('/') == std::string_view::npos &&
           sessionID.find("..") == std::string_view::npos &&
           sessionID.find('\0') == std::string_view::npos;
}

std::optional<std::string> EngineProfile::modeRule(const HookEvent& event, std::string_view mode,
                                                   std::string_view name) {
    // An event without a permission mode never matches, and the comparison is case-sensitive:
    // "YOLO" is not "yolo".
    if (event.permissionMode && *event.permissionMode == mode) {
        return std::string(name);
    }
    return std::nullopt;
}

namespace HookOutputForm {

std::string allow(const std::optional<nlohmann::json>& updatedInput,
                  const std::optional<nlohmann::json>& updatedPermissions) {
    return PermissionDecision::allow(updatedInput, updatedPermissions);
}

std::string deny(const std::string& message) {
    return PermissionDecision::envelope({{"behavior", "deny"}, {"message", message}});
}

}  // namespace HookOutputForm
}  // namespace brimlatch
