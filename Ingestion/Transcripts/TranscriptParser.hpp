// Claude Code's transcript: JSON Lines, one record of the conversation per
// line, read into transcript items. Stateless: the same line always gives the
// same items, on any thread.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Ingestion/Transcripts/TranscriptFold.hpp"
#include "Ingestion/Transcripts/TranscriptItem.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch::TranscriptParser {

/// The texts Claude Code writes as the user's turn when the user interrupts.
const std::set<std::string, std::less<>>& interruptionMarkers();

/// One transcript line to its items, in order; an unreadable line gives none.
TranscriptItems parse(std::string_view line);
/// The line's items and its turn time (`TranscriptActivity`'s Claude clock)
/// from one read of the line.
TranscriptFold::Reading read(std::string_view line);

/// A user message text to zero or one `userPrompt`: the slash command it
/// records, or the text before any system reminder, trimmed.
TranscriptItems prompt(std::string_view text);

/// The slash command a user message records ("/model opus"), if any.
std::optional<std::string> slashCommand(std::string_view text);

/// True when the program or a plug-in, not the person, wrote a user record.
bool isMachineWritten(const nlohmann::json& record);

/// A row's timestamp, with or without fractional seconds.
std::optional<Date> rowDate(std::string_view timestamp);

}  // namespace brimlatch::TranscriptParser
