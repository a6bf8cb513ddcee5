/*
 * Describes a failed turn: a key to recognise it by, a line of text for the user, and its JSON
 * form. The text comes from the error code when that code is known and otherwise from the reason
 * and the host's name. The reason's raw name serves both as the JSON value and as the fallback
 * key, so renaming one changes stored data and keys alike.
 */
#include "Core/Session/HostFailure.hpp"

#include <string_view>

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

using nlohmann::json;

const char* rawValue(HostFailure::Reason reason) {
    switch (reason) {
        case HostFailure::Reason::turnFailed:
            return "turnFailed";
        case HostFailure::Reason::systemError:
            return "systemError";
        case HostFailure::Reason::programError:
            return "programError";
    }
    // Reached only by a value outside the named enumerators, which an enum variable can hold after
    // a cast.
    return "turnFailed";
}

std::string HostFailure::key() const {
    // Without a turn identifier, two failures with the same reason share one key, for instance
    // "systemError".
    return turnID ? *turnID : rawValue(reason);
}

std::optional<std::string> HostFailure::phrase(const std::optional<std::string>& forError) {
    if (!forError)
        return std::nullopt;
    static constexpr std::pair<std::string_view, std::string_view> phrases[] = {
        {"rate_limit", "rate limit reached"},
        {"overloaded", "the API is overloaded"},
        {"authentication_failed", "sign-in failed"},
        {"oauth_org_not_allowed", "organization not allowed"},
        {"account_on_hold", "account on hold"},
        {"verification_required", "verification required"},
        {"billing_error", "billing problem"},
        {"invalid_request", "the API rejected the request"},
        {"model_not_found", "model not found"},
        {"server_error", "API server error"},
        {"max_output_tokens", "output limit reached"},
        {"cloud_credential_error", "cloud credentials problem"},
    };
    // Codes are compared exactly, including case: "rate_limit" matches, "Rate_Limit" does not.
    for (const auto& [code, text] : phrases) {
        if (*forError == code)
            return std::string(text);
    }
    return std::nullopt;
}

std::string HostFailure::summary() const {
    // A known code takes precedence over the reason, and the host's name is then left out:
    // "rate_limit" gives "Failed: rate limit reached". An absent or unknown code falls through to
    // the switch.
    if (auto text = phrase(error))
        return "Failed: " + *text;
    switch (reason) {
        case Reason::turnFailed:
            return hostName + " couldn't finish this turn";
        case Reason::systemError:
            return hostName + " hit an error and stopped";
        case Reason::programError:
            return "Stopped on an error; open " + hostName + " to see it";
    }
    return hostName + " couldn't finish this turn";
}

void to_json(json& j, HostFailure::Reason value) {
    j = rawValue(value);
}

void from_json(const json& j, HostFailure::Reason& value) {
    // The result is cast straight to the enum, so these names must stay in the order in which the
    // enumerators are declared.
    value = static_cast<HostFailure::Reason>(
        coding::rawCase(j, {"turnFailed", "systemError", "programError"}));
}

void to_json(json& j, const HostFailure& value) {
    j = json::object();
    coding::put(j, "turnID", value.turnID);
    coding::put(j, "reason", value.reason);
    coding::put(j, "hostName", value.hostName);
    coding::put(j, "error", value.error);
}

void from_json(const json& j, HostFailure& value) {
    coding::object(j, "HostFailure");
    value.turnID = coding::optional<std::string>(j, "turnID");
    value.reason = coding::required<HostFailure::Reason>(j, "reason");
    value.hostName = coding::required<std::string>(j, "hostName");
    value.error = coding::optional<std::string>(j, "error");
}

}  // namespace brimlatch
