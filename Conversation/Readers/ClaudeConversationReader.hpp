// Reads one line of a Claude Code session transcript into conversation
// entries: prompts, prose, thinking, tool calls and results, compactions,
// turn ends, API failures, interruptions and turns the harness started, plus
// the line's place in the conversation tree.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "Conversation/Readers/ConversationLineReader.hpp"

namespace brimlatch {

class ClaudeConversationReader : public ConversationLineReader {
  public:
    /// When false, side-chain lines (a helper's own work) are skipped whole.
    explicit ClaudeConversationReader(bool includesSidechain = false)
        : includesSidechain(includesSidechain) {}

    bool includesSidechain;

    ConversationLine read(std::string_view line, std::uint64_t offset) const override;
    ConversationLine readRecord(const nlohmann::json& object, std::uint64_t offset) const;

    /// The output text of a tool result's "content": a string as it is, the
    /// texts of an array's text blocks joined by line feeds.
    static std::optional<std::string> resultText(const nlohmann::json* content);
};

}  // namespace brimlatch
