/*
 * Decides who answers an approval from the reviewer and policy names, and reduces a policy's JSON
 * value to such a name.
 */
#include "Ingestion/Approvals/ApprovalRoute.hpp"

#include <nlohmann/json.hpp>

namespace brimlatch::ApprovalRoutes {

ApprovalRoute from(const std::optional<std::string>& reviewer,
                   const std::optional<std::string>& policy) {
    if (!reviewer) {
        return ApprovalRoute::unknown;
    }
    if (*reviewer == "user") {
        return ApprovalRoute::user;
    }
    // Any other reviewer is unknown whatever the policy says.
    if (*reviewer != "auto_review" && *reviewer != "guardian_subagent") {
        return ApprovalRoute::unknown;
    }
    if (!policy) {
        return ApprovalRoute::unknown;
    }
    if (*policy == "on-request" || *policy == "on-failure" || *policy == "granular") {
        return ApprovalRoute::automaticReview;
    }
    // Under these policies the user answers even though a reviewing agent is named.
    if (*policy == "untrusted" || *policy == "never") {
        return ApprovalRoute::user;
    }
    return ApprovalRoute::unknown;
}

std::optional<std::string> policyName(const nlohmann::json* value) {
    if (!value) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    // For example {"granular": {...}} gives "granular", which the mapping above accepts; with two
    // members no key could be picked as the name.
    if (value->is_object() && value->size() == 1) {
        return value->begin().key();
    }
    return std::nullopt;
}

}  // namespace brimlatch::ApprovalRoutes
