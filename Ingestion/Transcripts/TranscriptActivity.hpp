// When an agent last did something that belongs to a turn (a prompt, a reply,
// a task's start or end), read from single transcript lines: the turn clocks
// of Claude Code transcripts and Codex rollouts, and the tail of a file.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Shared/Text/Date.hpp"

namespace brimlatch::TranscriptActivity {

/// Claude Code record types that count as turn events.
const std::set<std::string, std::less<>>& claudeTurnTypes();
/// Codex payload types that count as turn events.
const std::set<std::string, std::less<>>& codexTurnEvents();

/// The line's time when it is a Claude Code turn event.
std::optional<Date> claudeTurnEventDate(std::string_view line);
/// The line's own time when its payload (or itself) is a Codex turn event.
std::optional<Date> codexTurnEventDate(std::string_view line);
/// The same two clocks over a record already read (with at least "type",
/// "timestamp" and, for Codex, the payload's "type").
std::optional<Date> claudeRecordTurnEventDate(const nlohmann::json& record);
std::optional<Date> codexRecordTurnEventDate(const nlohmann::json& record);
/// The time in a record's "timestamp" member.
std::optional<Date> timestamp(const nlohmann::json& line);

/// At most `bytes` bytes from the end of the file, starting at a whole line
/// when the read began inside the file; invalid UTF-8 is replaced. Nothing
/// when the file cannot be read or gives no bytes.
std::optional<std::string> tail(const std::string& ofFileAt, std::int64_t bytes);

}  // namespace brimlatch::TranscriptActivity
