// Recognising our own hook handlers by the helper's path in their command, and
// taking them out of an agent's parsed configuration object.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string_view>
#include <utility>

namespace brimlatch::HookCleanup {

/// Whether a hook handler's command runs our helper.
bool isOurs(std::string_view command);
/// Whether a handler object's "command" is a text that runs our helper.
bool runsOurHelper(const nlohmann::json& handler);
/// Whether a value is an array whose every element is an object: the only
/// shape of an event's hook list that is read or edited.
bool isListOfObjects(const nlohmann::json& value);

/// The configuration object without our handlers, and whether anything went.
std::pair<nlohmann::json, bool> strip(const nlohmann::json& settings);

}  // namespace brimlatch::HookCleanup
