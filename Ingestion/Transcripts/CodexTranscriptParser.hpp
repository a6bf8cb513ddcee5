// Codex rollouts: JSON Lines, one record per line, read into transcript items
// (model and effort in force, turn start, end and abort, token usage and the
// context window, messages, tool calls, files a patch changed). Stateless.
#pragma once

#include <string_view>

#include "Ingestion/Transcripts/TranscriptFold.hpp"
#include "Ingestion/Transcripts/TranscriptItem.hpp"

namespace brimlatch::CodexTranscriptParser {

TranscriptItems parse(std::string_view line);
/// The line's items and its turn time (`TranscriptActivity`'s Codex clock)
/// from one read of the line.
TranscriptFold::Reading read(std::string_view line);

}  // namespace brimlatch::CodexTranscriptParser
