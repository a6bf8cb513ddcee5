// Reading Codex's state database ("state_5.sqlite" in its SQLite home): one
// thread by identifier, the recently active threads, and the threads that can
// be taken up again as sessions after a restart. Codex owns the database: it
// is opened read-only for each call, waited on for at most 250 ms while Codex
// writes, and closed before the call returns. Every value reaches SQLite as a
// bound parameter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Ingestion/Indexes/CodexThread.hpp"
#include "Ingestion/Indexes/RecoveredSessionRecord.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch::CodexThreadIndex {

/// How long a call waits for Codex's write lock.
inline constexpr int busyTimeoutMilliseconds = 250;
/// Threads examined by recentSessions.
inline constexpr int32_t recoveryLimit = 20;
/// Bytes read from the end of each rollout by recentSessions.
inline constexpr std::size_t rolloutTailBytes = 262144;

/// The database for the current user: from "sqlite_home" in Codex's
/// config.toml, else "CODEX_SQLITE_HOME", else Codex's home folder. May wait
/// for the login shell's values the first time.
std::filesystem::path databaseURL();

/// The database location from Codex's home folder, the text of its
/// configuration and the value of "CODEX_SQLITE_HOME".
std::filesystem::path databaseURL(const std::filesystem::path& codexHome,
                                  const std::optional<std::string>& config,
                                  const std::optional<std::string>& sqliteHomeEnvironment);

/// The string value of a top-level key (before the first table header) in a
/// TOML text: a basic or a literal string; nothing for any other value.
std::optional<std::string> topLevelString(std::string_view key, std::string_view toml);

/// The thread with that identifier; nothing when there is none or the
/// database cannot be read.
std::optional<CodexThread> thread(std::string_view id, const std::filesystem::path& databaseURL);

/// The threads that are not archived and were active at or after `since`,
/// most recently active first, at most `limit`. Databases without the
/// millisecond columns are read by seconds.
std::vector<CodexThread> recentThreads(Date since, int32_t limit,
                                       const std::filesystem::path& databaseURL);

/// The date of the turn event a rollout line records, if it records one.
using TurnEventDate = std::function<std::optional<Date>(std::string_view line)>;

/// The recent threads that can be taken up again: not helper threads, not
/// "exec" runs, with a rollout whose last turn event is at or after `since`.
std::vector<RecoveredSessionRecord> recentSessions(Date since,
                                                   const std::filesystem::path& databaseURL,
                                                   const TurnEventDate& lastTurnEvent);
/// recentSessions with the Codex turn clock of TranscriptActivity.
std::vector<RecoveredSessionRecord> recentSessions(Date since,
                                                   const std::filesystem::path& databaseURL);

}  // namespace brimlatch::CodexThreadIndex
