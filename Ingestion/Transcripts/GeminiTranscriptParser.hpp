// Gemini CLI transcripts: JSON Lines of header, metadata and message records,
// read into transcript items. Messages carry identities, so repeated records
// count once. Stateless.
#pragma once

#include <string_view>

#include "Ingestion/Transcripts/TranscriptItem.hpp"

namespace brimlatch::GeminiTranscriptParser {

TranscriptItems parse(std::string_view line);

}  // namespace brimlatch::GeminiTranscriptParser
