// Reads one line of a Codex rollout into conversation entries. Rollouts come
// in two generations: newer ones carry completed items (messages, reasoning,
// commands, file changes, tool calls), older ones individual message events
// and function calls; `legacy` says which one the file is.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "Conversation/Readers/ConversationLineReader.hpp"

namespace brimlatch {

class CodexConversationReader : public ConversationLineReader {
  public:
    explicit CodexConversationReader(bool legacy = false) : legacy(legacy) {}

    bool legacy;

    ConversationLine read(std::string_view line, std::uint64_t offset) const override;

    /// The tool call of an older rollout's function call record.
    static ToolCall legacyCall(const std::string& name, const nlohmann::json& arguments,
                               const std::optional<std::string>& id);
    /// The command line to show for a command vector: the script of a
    /// "sh -c"-style call, otherwise the words joined by spaces.
    static std::string displayCommand(const std::vector<std::string>& vector);
};

}  // namespace brimlatch
