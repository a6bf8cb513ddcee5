// The title of Antigravity's most recent agent conversation, which names the
// detected Antigravity session. Antigravity keeps its conversation summaries
// in its state database as one base64 value holding protobuf messages; the
// value is read with the sqlite3 tool in read-only mode and decoded here.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::AntigravitySessionIndex {

struct Summary {
    std::string id;
    /// Trimmed; never empty and never a placeholder.
    std::string title;
    /// The newest timestamp the summary carries.
    std::optional<int64_t> timestamp;

    friend bool operator==(const Summary&, const Summary&) = default;
};

/// The key of the summaries value in the database's ItemTable.
inline constexpr std::string_view summariesKey = "antigravityUnifiedStateSync.trajectorySummaries";
/// How long the sqlite3 tool may run.
inline constexpr std::chrono::seconds readTimeout{5};

/// The first state database that exists under the folder names
/// "Antigravity", "Antigravity IDE" and "antigravity", in the XDG
/// configuration folder and then in ~/Library/Application Support.
std::optional<std::filesystem::path> firstExistingStateDB();

/// The trimmed summaries value in `db`, read by /usr/bin/sqlite3 -readonly;
/// nothing when the tool fails, runs too long or prints nothing.
std::optional<std::string> readSummariesValue(const std::filesystem::path& db);

/// The summaries in stored order; empty for text that is not base64.
std::vector<Summary> parseSummaries(std::string_view base64Value);

/// The summaries in decoded bytes, as parseSummaries reads them.
std::vector<Summary> parseSummaryBytes(std::string_view bytes);

/// The title of the summary with the greatest timestamp (the earliest in
/// stored order among equals), or of the last one when none has a timestamp.
std::optional<std::string> latestTitle(std::string_view base64Value);

/// Antigravity's names for a conversation it has not titled yet.
bool isPlaceholderTitle(std::string_view title, std::string_view id);

}  // namespace brimlatch::AntigravitySessionIndex
