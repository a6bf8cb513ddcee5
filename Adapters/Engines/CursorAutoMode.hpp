// Whether Cursor's command-line agent runs in a mode in which it approves its
// own tool calls (its decide hook fires in every mode): from the agent
// process's options among the hook's ancestors, else from the approval mode
// in its configuration file. Command-line flags win over the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Ingestion/Hooks/HookEvent.hpp"

namespace brimlatch::CursorAutoMode {

/// How many ancestors, nearest first, are searched for the agent.
inline constexpr std::size_t ancestorLimit = 12;

/// The mode for the event's agent, by name, or nothing.
std::optional<std::string> mode(const HookEvent& event);
/// The decision on gathered facts: the readable ancestors' argument lists,
/// nearest first, and the configured approval mode.
std::optional<std::string> mode(const std::vector<std::vector<std::string>>& ancestorArguments,
                                const std::optional<std::string>& approvalMode);
/// The text under "approvalMode" in a configuration file.
std::optional<std::string> approval(const std::filesystem::path& configAt);
/// Whether an argument list is the agent's: a program named "agent" or
/// "cursor-agent", or a runtime running the agent's versioned "index.js".
bool isAgent(const std::vector<std::string>& arguments);

}  // namespace brimlatch::CursorAutoMode
