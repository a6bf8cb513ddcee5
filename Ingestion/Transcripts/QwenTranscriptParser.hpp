// Qwen Code transcripts: JSON Lines of assistant, tool-result and system
// records, read into transcript items. Stateless.
#pragma once

#include <string_view>

#include "Ingestion/Transcripts/TranscriptItem.hpp"

namespace brimlatch::QwenTranscriptParser {

TranscriptItems parse(std::string_view line);

}  // namespace brimlatch::QwenTranscriptParser
