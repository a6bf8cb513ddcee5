/*
 * Finds Codex's state database, reads thread rows from it and turns the recent ones into session
 * records. The three SQL statements all run through query, which tells "cannot be prepared" apart
 * from "no rows"; recentThreads relies on that difference to choose between the millisecond and
 * the second columns. recentSessions takes its candidates from recentThreads, then lets the last
 * dated line in each rollout's tail decide whether the thread is recent enough. The location comes
 * from the configuration text through topLevelString, then from the environment, then from Codex's
 * home folder.
 */
#include "Ingestion/Indexes/CodexThreadIndex.hpp"

#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "Core/Text/PathText.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "Shared/Paths/ShellEnvironment.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::CodexThreadIndex {
namespace {

namespace fs = std::filesystem;

// All three statements return the same nine columns in the same order, because query reads them by
// position. This one has no archived filter, so an archived thread can still be found by its
// identifier.
constexpr const char* byIdentifier =
    "SELECT id, rollout_path, cwd, title, archived, updated_at, source, updated_at * 1000 AS "
    "active_ms, COALESCE(thread_source, '') AS thread_source FROM threads WHERE id = ?1 LIMIT 1";
// MAX with two arguments gives NULL in SQLite when either is NULL, hence the COALESCE around each.
// With updated_at 1700, no updated_at_ms and recency_at_ms 1700500, the row's active_ms is the
// larger of 1700000 and 1700500.
constexpr const char* recentByMilliseconds =
    "SELECT id, rollout_path, cwd, title, archived, updated_at, source, "
    "MAX(COALESCE(updated_at_ms, updated_at * 1000), COALESCE(recency_at_ms, 0)) AS active_ms, "
    "COALESCE(thread_source, '') AS thread_source FROM threads WHERE archived = 0 AND "
    "MAX(COALESCE(updated_at_ms, updated_at * 1000), COALESCE(recency_at_ms, 0)) >= ?1 ORDER BY "
    "active_ms DESC LIMIT ?2";
// Takes whole seconds for ?1, where the statement above takes milliseconds; the parameter
// positions are the same, so one binder shape serves both.
constexpr const char* recentBySeconds =
    "SELECT id, rollout_path, cwd, title, archived, updated_at, source, updated_at * 1000 AS "
    "active_ms, COALESCE(thread_source, '') AS thread_source FROM threads WHERE archived = 0 AND "
    "updated_at >= ?1 ORDER BY updated_at DESC LIMIT ?2";

// Copies the text, since SQLite's pointer holds only until the next step or finalize. The byte
// count is asked for after the text, because fetching the text may convert the value and change
// its length. NULL becomes an empty string.
std::string textColumn(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) {
        return {};
    }
    auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    return repairingUTF8(std::string_view(reinterpret_cast<const char*>(text), bytes));
}

/// Runs one statement over a read-only connection of its own. Nothing when
/// the statement cannot be prepared (a table or column this version of the
/// database lacks); empty when there is no database or it cannot be opened.
std::optional<std::vector<CodexThread>> query(const char* sql,
                                              const std::function<void(sqlite3_stmt*)>& bind,
                                              const fs::path& databaseURL) {
    std::error_code error;
    if (!fs::exists(databaseURL, error)) {
        // An empty list rather than nothing: with no database there is no point in trying another
        // statement.
        return std::vector<CodexThread>{};
    }
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(databaseURL.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle that has to be released; closing a null one does
        // nothing.
        sqlite3_close(database);
        return std::vector<CodexThread>{};
    }
    sqlite3_busy_timeout(database, busyTimeoutMilliseconds);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        sqlite3_close(database);
        // Only this result makes recentThreads fall back to its second statement.
        return std::nullopt;
    }
    bind(statement);
    int columns = sqlite3_column_count(statement);
    std::vector<CodexThread> rows;
    // Any result other than a row ends the loop, a lock that outlasts the timeout included, and
    // the rows read so far are returned.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        CodexThread row;
        row.id = textColumn(statement, 0);
        if (row.id.empty()) {
            continue;
        }
        row.rolloutPath = textColumn(statement, 1);
        row.cwd = textColumn(statement, 2);
        row.title = textColumn(statement, 3);
        row.archived = sqlite3_column_int(statement, 4) != 0;
        row.updatedAt =
            Date::fromUnixSeconds(static_cast<double>(sqlite3_column_int64(statement, 5)));
        row.source = textColumn(statement, 6);
        // Dividing by 1000.0 keeps the fraction: 1700000000500 becomes 1700000000.5 seconds.
        row.activeAt = columns >= 8
                           ? Date::fromUnixSeconds(
                                 static_cast<double>(sqlite3_column_int64(statement, 7)) / 1000.0)
                           : row.updatedAt;
        if (columns > 8) {
            row.threadSource = textColumn(statement, 8);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

/// Seconds since 1970 times `scale`, truncated toward zero and held within a
/// 64-bit integer (a date outside it is no real activity time).
int64_t integerTime(Date date, double scale) {
    double value = std::trunc(date.unixSeconds() * scale);
    // Tested first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // A little below 2^63 (about 9.223e18), so that any value reaching the cast fits in 64 bits.
    constexpr double limit = 9.2e18;
    if (value >= limit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

// Codex marks helpers in two places: the thread source itself, or a source holding JSON text. The
// latter is searched as plain text, not parsed, so a source such as {"subagent":"x"} counts, while
// "cli" fails at the first character.
bool isHelperThread(const CodexThread& thread) {
    if (CodexThread::helperThreadSources().contains(thread.threadSource)) {
        return true;
    }
    return thread.source.starts_with("{") &&
           thread.source.find("\"subagent\"") != std::string::npos;
}

/// The date of the last line of `text` that has one.
std::optional<Date> lastDated(std::string_view text, const TurnEventDate& lastTurnEvent) {
    // Walks backwards, with end just past the line being looked at. For "a\nb\n" the first pass
    // finds the break at 3 and an empty line after it, the second finds the break at 1 and offers
    // "b". The end - 1 cannot wrap, as the loop needs end > 0.
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t newline = text.rfind('\n', end - 1);
        std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        if (end > begin) {
            if (auto date = lastTurnEvent(text.substr(begin, end - begin))) {
                return date;
            }
        }
        if (newline == std::string_view::npos) {
            break;
        }
        end = newline;
    }
    return std::nullopt;
}

}  // namespace

fs::path databaseURL() {
    std::optional<std::string> config;
    // A configuration that cannot be opened or read leaves config empty, and the choice passes to
    // the environment and then the home folder.
    std::ifstream file(AppPaths::codexConfig(), std::ios::binary);
    if (file) {
        std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.bad()) {
            config = repairingUTF8(data);
        }
    }
    return databaseURL(AppPaths::codexDirectory(), config,
                       ShellEnvironment::value("CODEX_SQLITE_HOME"));
}

fs::path databaseURL(const fs::path& codexHome, const std::optional<std::string>& config,
                     const std::optional<std::string>& sqliteHomeEnvironment) {
    constexpr const char* file = "state_5.sqlite";
    if (config) {
        if (auto value = topLevelString("sqlite_home", *config)) {
            std::string_view trimmed = unicode::trimmedSpacesAndTabs(*value);
            // A blank value counts as unset and falls through to the environment.
            if (!trimmed.empty()) {
                std::string home = homeDirectory().string();
                std::string expanded = PathText::standardized(trimmed, home);
                if (expanded.starts_with("/")) {
                    return fs::path(expanded) / file;
                }
                // A path that is still relative is taken from Codex's home folder, not from this
                // process's working directory.
                return fs::path(PathText::standardized(
                           PathText::appending(codexHome.string(), expanded), home)) /
                       file;
            }
        }
    }
    if (auto folder = ShellEnvironment::directory(sqliteHomeEnvironment)) {
        return *folder / file;
    }
    return codexHome / file;
}

std::optional<std::string> topLevelString(std::string_view key, std::string_view toml) {
    // Lines end at any line break, as the platform's newline set has them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Steps by whole scalars, not bytes, so that line breaks longer than one byte are recognised
    // and no line is cut inside a character.
    for (std::size_t i = 0; i < toml.size();) {
        auto scalar = unicode::decode(toml, i);
        if (unicode::isNewline(scalar.value)) {
            lines.push_back(toml.substr(start, i - start));
            i += scalar.length;
            start = i;
        } else {
            i += scalar.length;
        }
    }
    // The last line needs no break after it.
    lines.push_back(toml.substr(start));
    for (std::string_view raw : lines) {
        if (raw.empty()) {
            continue;
        }
        std::string_view line = unicode::trimmedSpacesAndTabs(raw);
        if (line.starts_with("[")) {
            return std::nullopt;
        }
        if (!line.starts_with(key)) {
            continue;
        }
        std::string_view rest = line.substr(key.size());
        // The key has matched only as a prefix so far. Looking for "sqlite_home", a line
        // "sqlite_home_x = 1" leaves "_x = 1", whose first character is not "=", and is skipped.
        std::size_t equals = rest.find_first_not_of(" \t");
        if (equals == std::string_view::npos || rest[equals] != '=') {
            continue;
        }
        rest = rest.substr(equals + 1);
        std::size_t valueStart = rest.find_first_not_of(" \t");
        // From here the first line that assigns the key decides: a missing, unclosed or non-string
        // value gives nothing, and later lines are not tried.
        if (valueStart == std::string_view::npos) {
            return std::nullopt;
        }
        rest = rest.substr(valueStart);
        // Literal strings have no escapes, so backslashes stay as written and the next single
        // quote closes the value.
        if (rest.front() == '\'') {
            std::size_t close = rest.find('\'', 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            return std::string(rest.substr(1, close - 1));
        }
        if (rest.front() != '"') {
            return std::nullopt;
        }
        std::string value;
        for (std::size_t i = 1; i < rest.size(); ++i) {
            char c = rest[i];
            if (c == '"') {
                return value;
            }
            if (c == '\\' && i + 1 < rest.size()) {
                char escaped = rest[++i];
                value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else if (c != '\\') {
                value += c;
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<CodexThread> thread(std::string_view id, const fs::path& databaseURL) {
    auto rows = query(
        byIdentifier,
        [id](sqlite3_stmt* statement) {
            // SQLITE_TRANSIENT makes SQLite take its own copy of the identifier, and the explicit
            // length is needed because a string_view need not end in NUL.
            sqlite3_bind_text(statement, 1, id.data(), static_cast<int>(id.size()),
                              SQLITE_TRANSIENT);
        },
        databaseURL);
    if (!rows || rows->empty()) {
        return std::nullopt;
    }
    return std::move(rows->front());
}

std::vector<CodexThread> recentThreads(Date since, int32_t limit, const fs::path& databaseURL) {
    // Builds a binder for a time already in the statement's unit. A since of 1700000000.25 is
    // bound as 1700000000250 for the first statement and as 1700000000 for the second, which
    // therefore admits the whole of that second.
    auto bindWith = [limit](int64_t time) {
        return [time, limit](sqlite3_stmt* statement) {
            sqlite3_bind_int64(statement, 1, time);
            sqlite3_bind_int(statement, 2, limit);
        };
    };
    // An empty list is an answer too and is returned as it is; only a failed prepare goes on to
    // the statement below.
    if (auto rows = query(recentByMilliseconds, bindWith(integerTime(since, 1000)), databaseURL)) {
        return std::move(*rows);
    }
    return query(recentBySeconds, bindWith(integerTime(since, 1)), databaseURL)
        .value_or(std::vector<CodexThread>{});
}

std::vector<RecoveredSessionRecord> recentSessions(Date since, const fs::path& databaseURL,
                                                   const TurnEventDate& lastTurnEvent) {
    std::vector<RecoveredSessionRecord> records;
    // The limit applies before the filters below, so helper threads and "exec" runs use up places
    // and fewer records may come back.
    for (const CodexThread& thread : recentThreads(since, recoveryLimit, databaseURL)) {
        if (isHelperThread(thread) || thread.source == "exec" || thread.rolloutPath.empty()) {
            continue;
        }
        auto text = TranscriptActivity::tail(thread.rolloutPath,
                                             static_cast<std::int64_t>(rolloutTailBytes));
        if (!text || text->empty()) {
            continue;
        }
        // The database's activity time only made the thread a candidate. A rollout with no dated
        // line in its tail, or whose last one is before since, is dropped.
        auto date = lastDated(*text, lastTurnEvent);
        if (!date || *date < since) {
            continue;
        }
        RecoveredSessionRecord record;
        record.id = thread.id;
        record.transcriptPath = thread.rolloutPath;
        if (!thread.cwd.empty()) {
            record.cwd = thread.cwd;
        }
        // Every source other than exactly "cli" is given the Codex app as its host, an empty
        // source included.
        if (thread.source != "cli") {
            record.hostBundleID = "com.openai.codex";
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<RecoveredSessionRecord> recentSessions(Date since, const fs::path& databaseURL) {
    return recentSessions(since, databaseURL, &TranscriptActivity::codexTurnEventDate);
}

}  // namespace brimlatch::CodexThreadIndex
