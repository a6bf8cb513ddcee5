/*
 * Wraps a decision in the reply object; both allow() forms end in envelope(), which turns a failed
 * serialisation into empty bytes instead of an exception.
 */
#include "Ingestion/Hooks/PermissionDecision.hpp"

#include <nlohmann/json.hpp>

namespace brimlatch::PermissionDecision {

using nlohmann::json;

std::string envelope(const json& decision) {
    const json reply = {
        {"hookSpecificOutput", {{"hookEventName", "PermissionRequest"}, {"decision", decision}}}};
    try {
        return reply.dump();
    } catch (const json::exception&) {
        return {};  // text that is not UTF-8 has no JSON form
    }
}

std::string allow(const std::optional<json>& updatedInput,
                  const std::optional<json>& updatedPermissions) {
    json decision = {{"behavior", "allow"}};
    if (updatedInput) {
        decision["updatedInput"] = *updatedInput;
    }
    // empty() is true for JSON null as well as for [], so both leave the member out.
    if (updatedPermissions && !updatedPermissions->empty()) {
        decision["updatedPermissions"] = *updatedPermissions;
    }
    return envelope(decision);
}

std::string allow() {
    return allow(std::nullopt, std::nullopt);
}

}  // namespace brimlatch::PermissionDecision
