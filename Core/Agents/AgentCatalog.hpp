// Built-in data about agents beyond the engines with profiles of their own:
// the catalogue of agents that share Claude Code's hook format.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/AgentCapabilities.hpp"
#include "Core/Agents/AgentEngine.hpp"
#include "Core/Agents/AgentSignature.hpp"
#include "Core/Agents/AppSignature.hpp"
#include "Core/Agents/HookInstallStyle.hpp"

namespace brimlatch {

/// How a catalogue agent's decisions would be written: the hook-output form
/// Claude Code reads.
enum class DecisionEnvelope { claude };

/// One catalogue agent reached through hooks; it is observed only.
struct HookAgentSpec {
    using TitleProvider = std::function<std::optional<std::string>(const std::string& sessionID)>;

    /// The agent's engine name and session-identifier namespace ("namespace"
    /// itself is a C++ keyword).
    std::string engineNamespace;
    std::string displayName;
    AgentCapabilities capabilities;
    /// The agent's folder; the agent counts as present when it exists.
    std::filesystem::path configDirectory;
    /// The settings file that receives the hook entries, and its backup.
    std::filesystem::path configFile;
    std::filesystem::path backupFile;
    /// The hook events it is given entries for.
    std::vector<std::string> events;
    HookInstallStyle style = HookInstallStyle::claudeStyle;
    DecisionEnvelope envelope = DecisionEnvelope::claude;
    /// The engine whose transcript line parser reads this agent's
    /// transcripts; nothing when they are not read.
    std::optional<AgentKind> transcriptLineParser;
    /// The session's title from the agent's own records.
    TitleProvider sessionTitleProvider;

    /// The engine its adapter carries: kind `hookAgent` with this row's name,
    /// capabilities and namespace.
    AgentEngine engine() const;
};

namespace AgentCatalog {
/// The hook events a catalogue agent gets by default: every hook event but
/// "PermissionRequest", since catalogue agents are never held for a decision.
const std::vector<std::string>& defaultHookEvents();
/// "droid", "copilot", "qoder", "codebuddy", in this order, with their folders
/// in the current home folder; Qoder's transcripts are Claude Code's.
std::vector<HookAgentSpec> hookAgents();
/// The agents without hooks that the process scan recognises, in search order.
const std::vector<AgentSignature>& processSignatures();
/// Agent desktop applications recognised among the running applications, in
/// search order: Windsurf, Zed, Warp (none reads a title).
const std::vector<AppSignature>& appSignatures();
}  // namespace AgentCatalog

}  // namespace brimlatch
