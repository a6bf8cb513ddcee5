// The thread names in Codex's session_index.jsonl: one JSON object per line
// with "id" and "thread_name"; a thread may stand on several lines and the
// last non-blank name wins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::CodexSessionIndex {

/// The name of `sessionID` in the index's text; nothing when no line names it.
std::optional<std::string> title(std::string_view sessionID, std::string_view text);

}  // namespace brimlatch::CodexSessionIndex
