// The agent family that runs a session, and the brand (icon and colour family)
// it is shown with.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace brimlatch {

enum class AgentKind { claudeCode, codex, cursor, gemini, qwen, opencode, hookAgent, detected };

enum class AgentBrand { claude, codex, cursor, gemini, qwen, opencode, pi };

std::string_view rawValue(AgentKind kind);
std::string_view rawValue(AgentBrand brand);
std::optional<AgentKind> agentKind(std::string_view rawValue);
/// The brand of a raw text; nothing for a text that names no brand.
std::optional<AgentBrand> agentBrand(std::string_view rawValue);

void to_json(nlohmann::json& j, AgentKind value);
void from_json(const nlohmann::json& j, AgentKind& value);
void to_json(nlohmann::json& j, AgentBrand value);
void from_json(const nlohmann::json& j, AgentBrand& value);

}  // namespace brimlatch
