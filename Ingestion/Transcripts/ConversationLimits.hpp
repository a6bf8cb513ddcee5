// The one clipping rule that bounds every text a conversation entry carries,
// so a huge prompt, command or file cannot bloat the conversation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brimlatch::ConversationLimits {

/// Detail texts of a tool call: a command, a written file, a diff.
inline constexpr std::size_t toolDetailBytes = 16'384;

/// `text` when it takes at most `limit` bytes of UTF-8; otherwise the whole
/// characters that fit in `limit` bytes followed by "…".
std::string clip(std::string_view text, std::size_t limit);

}  // namespace brimlatch::ConversationLimits
