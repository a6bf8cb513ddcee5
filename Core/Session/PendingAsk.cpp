/*
 * Gives an open ask its one-line text and converts it to and from JSON. The text is derived from
 * the nested status on each call, so it is not stored as a field of its own.
 */
#include "Core/Session/PendingAsk.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

std::string PendingAsk::summary() const {
    if (const auto* input = status.as<SessionStatus::WaitingForInput>()) {
        const auto& questions = input->inquiry.questions;
        // Only the first question is shown; an inquiry without questions gets a fixed line, which
        // also avoids calling front() on an empty list.
        return questions.empty() ? "Waiting for your input" : questions.front().question;
    }
    if (const auto* permission = status.as<SessionStatus::NeedsPermission>()) {
        return permission->request.summary;
    }
    return "the request";
}

void to_json(nlohmann::json& j, const PendingAsk& value) {
    j = nlohmann::json::object();
    coding::put(j, "id", value.id);
    coding::put(j, "agentID", value.agentID);
    coding::put(j, "agentName", value.agentName);
    coding::put(j, "status", value.status);
    coding::put(j, "isLive", value.isLive);
    coding::put(j, "mayNoLongerAsk", value.mayNoLongerAsk);
    coding::put(j, "askedAgain", value.askedAgain);
}

// The three flags are required although the struct has defaults for them, so a record lacking one
// is not silently read as false.
void from_json(const nlohmann::json& j, PendingAsk& value) {
    coding::object(j, "PendingAsk");
    value.id = coding::required<std::string>(j, "id");
    value.agentID = coding::optional<std::string>(j, "agentID");
    value.agentName = coding::optional<std::string>(j, "agentName");
    value.status = coding::required<SessionStatus>(j, "status");
    value.isLive = coding::required<bool>(j, "isLive");
    value.mayNoLongerAsk = coding::required<bool>(j, "mayNoLongerAsk");
    value.askedAgain = coding::required<bool>(j, "askedAgain");
}

}  // namespace brimlatch
