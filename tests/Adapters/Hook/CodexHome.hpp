// Codex's home folder for one test: its state database written by the real
// sqlite3 program, its session index, and rollouts of threads.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "Shared/Text/Date.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScopedEnvironment.hpp"

namespace brimlatch::testing {

/// "2026-05-09T10:00:00Z" for a date, as the agents stamp their lines.
inline std::string isoStamp(Date date) {
    const auto seconds = static_cast<std::time_t>(date.unixSeconds());
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

class CodexHome {
  public:
    /// Codex's folder `folder`; rollouts are written into `rollouts`.
    CodexHome(std::filesystem::path folder, std::filesystem::path rollouts)
        : folder_(std::move(folder)), rollouts_(std::move(rollouts)) {
        environment_.set("CODEX_HOME", folder_.string());
        environment_.set("CODEX_SQLITE_HOME", folder_.string());
        std::filesystem::create_directories(folder_);
        sql("CREATE TABLE threads (id TEXT PRIMARY KEY, rollout_path TEXT, created_at INTEGER, "
            "updated_at INTEGER NOT NULL, source TEXT, cwd TEXT, title TEXT, archived INTEGER "
            "NOT NULL DEFAULT 0, thread_source TEXT, updated_at_ms INTEGER, recency_at_ms "
            "INTEGER);");
    }

    void sql(const std::string& statement) {
        const RunResult run =
            runProgram("/usr/bin/sqlite3", {(folder_ / "state_5.sqlite").string(), statement});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    /// A thread last active at `at`, with a rollout whose last turn was
    /// aborted then. Identifiers are the test's own plain words.
    std::filesystem::path thread(const std::string& id, Date at,
                                 const std::string& threadSource = "") {
        const std::filesystem::path rollout = rollouts_ / ("rollout-" + id + ".jsonl");
        std::string lines;
        for (const char* type : {"task_started", "turn_aborted"}) {
            lines += nlohmann::json{{"timestamp", isoStamp(at)},
                                    {"type", "event_msg"},
                                    {"payload", {{"type", type}}}}
                         .dump() +
                     "\n";
        }
        writeFixture(rollout, lines);
        const auto seconds = static_cast<long long>(at.unixSeconds());
        sql("INSERT INTO threads (id, rollout_path, updated_at, updated_at_ms, source, cwd, "
            "title, thread_source) VALUES ('" +
            id + "', '" + rollout.string() + "', " + std::to_string(seconds) + ", " +
            std::to_string(seconds * 1000) + ", 'cli', '/work/codex', 'A thread', " +
            (threadSource.empty() ? "NULL" : "'" + threadSource + "'") + ");");
        return rollout;
    }

    /// Appends one entry to Codex's session index.
    void indexEntry(const std::string& id, const std::string& name) {
        std::string text;
        if (std::filesystem::exists(folder_ / "session_index.jsonl")) {
            text = readFixture(folder_ / "session_index.jsonl");
        }
        writeFixture(folder_ / "session_index.jsonl",
                     text + nlohmann::json{{"id", id}, {"thread_name", name}}.dump() + "\n");
    }

  private:
    std::filesystem::path folder_;
    std::filesystem::path rollouts_;
    ScopedEnvironment environment_;
};

}  // namespace brimlatch::testing
