// Recognises agent programs from a process's executable and arguments, and
// finds the outer agent along a hook's chain of ancestors: an agent that runs
// another agent's command-line tool inside one of its own tool calls owns
// that inner run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::NestedAgentRun {

/// The agent a process is, from its executable path and its arguments (the
/// program, then the script a runtime such as node runs): "claude", "codex",
/// "cursor-agent", "gemini", "qwen" or "opencode".
std::optional<std::string> agent(const std::optional<std::string>& executable,
                                 const std::vector<std::string>& arguments);

/// The agent a running process is; nothing for a process that cannot be
/// read, and for an id that names no process (0 or below, beyond 32 bits).
std::optional<std::string> agentOf(std::int64_t pid);

using Identify = std::function<std::optional<std::string>(std::int64_t pid)>;

/// The agent around the reporting engine's own process in `chain` (ancestor
/// ids, nearest first): the first process further out that `identify` names
/// with an agent other than `engine`.
std::optional<std::string> outerAgent(const std::vector<std::int64_t>& chain,
                                      std::string_view engine, const Identify& identify);

}  // namespace brimlatch::NestedAgentRun
