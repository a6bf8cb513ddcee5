// Reads one line of a Claude Code session transcript into conversation
// entries: prompts, prose, thinking, tool calls and results, compactions,
// turn ends, API failures, interruptions and turns the harness started, plus
// the line's place in the conversation tree.
#pragma once

#include "Conversation/Readers/ConversationLineReader.hpp"

namespace brimlatch {

class ClaudeConversationReader : public ConversationLineReader {
  public:
    /// When false, side-chain lines (a helper's own work) are skipped whole.
    explicit ClaudeConversationReader(bool includesSidechain = false)
        : includesSidechain(includesSidechain) {}

    bool includesSidechain;

    ConversationLine read(std::string_view line, std::uint64_t offset) const override;
};

}  // namespace brimlatch
