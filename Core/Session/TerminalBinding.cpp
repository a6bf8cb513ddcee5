/*
 * Saves a terminal binding as a JSON object and reads it back; the two functions must agree on
 * every key.
 */
#include "Core/Session/TerminalBinding.hpp"

#include "Core/Coding/Coding.hpp"

namespace brimlatch {

void to_json(nlohmann::json& j, const TerminalBinding& value) {
    j = nlohmann::json::object();
    coding::put(j, "tty", value.tty);
    coding::put(j, "ownerPID", value.ownerPID);
    coding::put(j, "appName", value.appName);
    coding::put(j, "bundleID", value.bundleID);
    coding::put(j, "env", value.env);
    coding::put(j, "sharedServerPID", value.sharedServerPID);
}

void from_json(const nlohmann::json& j, TerminalBinding& value) {
    coding::object(j, "TerminalBinding");
    value.tty = coding::optional<std::string>(j, "tty");
    value.ownerPID = coding::optional<std::int64_t>(j, "ownerPID");
    value.appName = coding::optional<std::string>(j, "appName");
    value.bundleID = coding::optional<std::string>(j, "bundleID");
    // The one member that must be there: the others are optional, so a binding with no known
    // terminal, process or application still reads, but one without env does not.
    value.env = coding::required<std::map<std::string, std::string>>(j, "env");
    value.sharedServerPID = coding::optional<std::int64_t>(j, "sharedServerPID");
}

}  // namespace brimlatch
