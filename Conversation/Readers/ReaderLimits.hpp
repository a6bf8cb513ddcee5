// The byte limits the line readers clip entry texts to.
#pragma once

#include <cstddef>

#include "Ingestion/Transcripts/ConversationLimits.hpp"

namespace brimlatch::ReaderLimits {

/// Prompts, prose, thinking, proposed plans and compaction summaries.
inline constexpr std::size_t textBytes = 65'536;
/// A tool result's output.
inline constexpr std::size_t outputBytes = 2'048;
/// A command, unified diff or file content kept as a tool call's detail.
inline constexpr std::size_t detailBytes = ConversationLimits::toolDetailBytes;

}  // namespace brimlatch::ReaderLimits
