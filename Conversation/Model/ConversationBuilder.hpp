// Shapes a conversation's entries into the blocks the page draws, turn by
// turn: prompts, prose, thinking, runs of tool work, the plan, helpers, the
// summary of a finished turn's work, changed files, dividers, failures and
// the call running now. A pure function of its arguments, on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

/// The blocks of a conversation that grows at its end, built again only from
/// the first turn that changed: the same blocks as `blocks` gives, at the cost
/// of the last turn when entries are appended to a long conversation. Kept by
/// one owner on one thread.
class IncrementalBlocks {
  public:
    const std::vector<ConversationBlock>& blocks(const std::vector<ConversationEntry>& entries,
                                                 bool reachedStart,
                                                 const ConversationLiveState& live,
                                                 bool joinsProseLines);
    /// One number per block, new whenever the block was built again and
    /// kept while the block stays as it was: its viewer need not compare
    /// the blocks themselves to find what changed. A new number is above
    /// every number given before.
    const std::vector<std::uint64_t>& stamps() const { return stamps_; }

  private:
    /// The results of the calls, by call identifier.
    using Results = std::unordered_map<std::string_view, const ToolCall::Result*>;

    bool replaceFront(const std::vector<ConversationEntry>& entries, bool reachedStart,
                      bool joinsProseLines, const Results& results);

    /// Where a turn begins, in the entries and in the blocks, and what it
    /// takes from the turns before it.
    struct Mark {
        std::size_t origin = 0;
        std::size_t block = 0;
        TaskPlan plan;
        std::optional<Date> lastTime;
    };

    bool built_ = false;
    bool reachedStart_ = false;
    bool joinsProseLines_ = false;
    ConversationLiveState live_;
    std::vector<ConversationEntry::ID> ids_;
    /// For each entry built, the call it gives a result to; empty for the
    /// others. An earlier turn's call loses that result when the entry goes.
    std::vector<std::string> resultCalls_;
    std::vector<Mark> marks_;
    /// The first turn holding a call, by the call's identifier.
    std::unordered_map<std::string, std::size_t> callTurns_;
    std::vector<ConversationBlock> blocks_;
    std::vector<std::uint64_t> stamps_;
};

/// The files that successful edits and writes changed, with their line
/// totals, in the order the files first appear.
std::vector<FileChange> changedFiles(const std::vector<ToolCall>& calls);

}  // namespace brimlatch::ConversationBuilder
