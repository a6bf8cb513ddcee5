// What reads one transcript line into conversation entries, and what it
// returns: the entries plus the three facts with which the pager follows
// Claude Code's conversation tree. Readers hold no mutable state, so the pager
// may call them on its own queue and copy them freely.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Conversation/Readers/ConversationEntry.hpp"

namespace brimlatch {

struct ConversationLine {
    std::vector<ConversationEntry> entries;
    /// The line's own identifier in the conversation tree.
    std::optional<std::string> uuid;
    /// The identifier of the line this one follows.
    std::optional<std::string> parent;
    /// A user or assistant message (the lines a rewind can abandon).
    bool isMessage = false;

    friend bool operator==(const ConversationLine&, const ConversationLine&) = default;
};

class ConversationLineReader {
  public:
    virtual ~ConversationLineReader() = default;
    /// `line` holds the bytes of one line without its newline; `offset` is
    /// where its first byte lies in the file. Never fails: a line the reader
    /// cannot use gives the empty value.
    virtual ConversationLine read(std::string_view line, std::uint64_t offset) const = 0;
};

}  // namespace brimlatch
