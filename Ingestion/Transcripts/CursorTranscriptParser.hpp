// Cursor's agent transcripts: JSON Lines of role-tagged messages, read into
// transcript items. Stateless.
#pragma once

#include <string_view>

#include "Ingestion/Transcripts/TranscriptItem.hpp"

namespace brimlatch::CursorTranscriptParser {

TranscriptItems parse(std::string_view line);

}  // namespace brimlatch::CursorTranscriptParser
