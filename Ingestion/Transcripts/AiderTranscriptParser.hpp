// aider's markdown chat history, one line at a time: prompts, aider's own
// output (shown as a tool's activity) and the assistant's text. Stateless.
#pragma once

#include <string_view>

#include "Ingestion/Transcripts/TranscriptItem.hpp"

namespace brimlatch::AiderTranscriptParser {

TranscriptItems parse(std::string_view line);

}  // namespace brimlatch::AiderTranscriptParser
