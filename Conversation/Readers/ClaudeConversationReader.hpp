// Reads one line of a Claude Code session transcript into conversation
// entries: prompts, prose, thinking, tool calls and results, compactions,
// turn ends, API failures, interruptions and turns the harness started, plus
// the line's place in the conversation tree.
#pragma once

#include "Conversation/Readers/ConversationLineReader.hpp"
#include "Conversation/Readers/LineSkim.hpp"

namespace brimlatch {

class ClaudeConversationReader : public ConversationLineReader {
  public:
    /// When false, side-chain lines (a helper's own work) are skipped whole.
    explicit ClaudeConversationReader(bool includesSidechain = false)
        : includesSidechain(includesSidechain) {}

    bool includesSidechain;

    ConversationLine read(std::string_view line, std::uint64_t offset) const override;
    /// Reads the line a skimmer looks at; throws the skimmer's failure where
    /// the line is broken.
    static ConversationLine read(const LineSkim& skim, std::uint64_t offset,
                                 bool includesSidechain);

    /// Whether a user line was written by the harness or a plug-in rather
    /// than typed by the person.
    static bool isMachineWritten(const LineSkim& skim, const SkimmedMembers& line);

    /// The output text of a tool result's "content": a string as it is, the
    /// texts of an array's text blocks joined by line feeds.
    static std::optional<std::string> resultText(const LineSkim& skim, LineSkim::Value content);
};

}  // namespace brimlatch
