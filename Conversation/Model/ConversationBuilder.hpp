// Shapes a conversation's entries into the blocks the page draws, turn by
// turn: prompts, prose, thinking, runs of tool work, the plan, helpers, the
// summary of a finished turn's work, changed files, dividers, failures and
// the call running now. A pure function of its arguments, on any thread.
#pragma once

#include <vector>

#include "Conversation/Model/ConversationBlock.hpp"
#include "Conversation/Readers/ConversationEntry.hpp"

namespace brimlatch::ConversationBuilder {

/// Turns of a session idle for this long get the time of their prompt.
inline constexpr double turnTimeGap = 900;

/// `entries` oldest first; `reachedStart` when they begin at the
/// transcript's first line; `joinsProseLines` when consecutive prose entries
/// are one paragraph written line by line.
std::vector<ConversationBlock> blocks(const std::vector<ConversationEntry>& entries,
                                      bool reachedStart, const ConversationLiveState& live,
                                      bool joinsProseLines);

/// The files that successful edits and writes changed, with their line
/// totals, in the order the files first appear.
std::vector<FileChange> changedFiles(const std::vector<ToolCall>& calls);

}  // namespace brimlatch::ConversationBuilder
