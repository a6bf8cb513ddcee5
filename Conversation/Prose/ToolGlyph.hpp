// The symbol that stands for each kind of tool call in tool rows, work runs
// and helper steps.
#pragma once

#include <string_view>

#include "Ingestion/Transcripts/ToolCall.hpp"

namespace brimlatch::ToolGlyph {

/// The symbol's name ("doc.text", "terminal"); searches and listings share
/// the magnifying glass.
std::string_view symbol(ToolCall::Kind kind);

}  // namespace brimlatch::ToolGlyph
