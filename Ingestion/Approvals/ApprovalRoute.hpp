// Who answers a held Codex approval: Codex's own reviewing agent, the user, or
// nobody can tell. Derived from the reviewer and approval policy in force.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace brimlatch {

enum class ApprovalRoute {
    /// Codex's reviewer answers; the user is not asked.
    automaticReview,
    /// The user answers.
    user,
    unknown,
};

namespace ApprovalRoutes {
/// The route for a reviewer and a policy name.
ApprovalRoute from(const std::optional<std::string>& reviewer,
                   const std::optional<std::string>& policy);
/// The name of an approval policy value: a text names itself; an object with
/// exactly one member (a policy with parameters) is named by its key.
std::optional<std::string> policyName(const nlohmann::json* value);
}  // namespace ApprovalRoutes

/// What an approval-route look-up is asked about.
struct ApprovalRouteQuery {
    /// The Codex thread identifier.
    std::string sessionID;
    std::string turnID;
    /// The thread's rollout file.
    std::string transcriptPath;

    friend bool operator==(const ApprovalRouteQuery&, const ApprovalRouteQuery&) = default;
};

}  // namespace brimlatch
