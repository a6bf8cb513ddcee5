// Which hook events the helper holds open for a decision, and how a decision
// is read out of the application's reply stream.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace brimlatch::HookDecideRule {

/// The byte the application writes while it keeps holding a request.
inline constexpr char leaseByte = 0x06;

/// Events the helper never forwards.
const std::set<std::string, std::less<>>& retiredEvents();

/// Per engine, events that are never decided even when the command line asks
/// for them (their agents no longer wait on them).
const std::map<std::string, std::set<std::string, std::less<>>, std::less<>>& retiredDecideEvents();

/// The "--decide-on" value as a set: comma-separated names, each trimmed of
/// spaces and tabs, empty pieces dropped.
std::set<std::string, std::less<>> decideEvents(std::string_view fromFlag);

/// True exactly when the event is asked for, is not retired, and is not
/// retired from deciding for this engine.
bool isDecide(std::string_view eventName, const std::set<std::string, std::less<>>& decideOn,
              std::string_view engine);

/// The reply with every lease byte removed, wherever it stands.
std::string decision(std::string_view fromReply);

}  // namespace brimlatch::HookDecideRule
