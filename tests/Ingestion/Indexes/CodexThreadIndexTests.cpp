/*
 * Checks how threads are read from a SQLite state database, how recoverable sessions are picked
 * from them, and how the database file is located. StateDatabase writes rows through its own
 * connection, and the index then opens the same path by itself, so the tests exercise real files
 * and real locks. For recoverable sessions, the rows lead on to rollout files, whose last turn
 * event decides whether a session is kept. The location tests need no database and compare only
 * paths and parsed configuration text.
 */
#include "Ingestion/Indexes/CodexThreadIndex.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

namespace fs = std::filesystem;

/// A state database the test writes with its own connection.
class StateDatabase {
  public:
    // The older layout lacks the two millisecond columns, which a query must not name there; the
    // last one is a valid database without the table at all.
    enum class Schema { current, withoutMilliseconds, withoutThreads };

    StateDatabase(const fs::path& path, Schema schema) : path_(path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        switch (schema) {
            case Schema::current:
                exec(
                    "CREATE TABLE threads (id TEXT PRIMARY KEY, rollout_path TEXT, "
                    "created_at INTEGER, updated_at INTEGER NOT NULL, source TEXT, cwd TEXT, "
                    "title TEXT, archived INTEGER NOT NULL DEFAULT 0, thread_source TEXT, "
                    "updated_at_ms INTEGER, recency_at_ms INTEGER)");
                break;
            case Schema::withoutMilliseconds:
                exec(
                    "CREATE TABLE threads (id TEXT PRIMARY KEY, rollout_path TEXT, "
                    "updated_at INTEGER NOT NULL, source TEXT, cwd TEXT, title TEXT, "
                    "archived INTEGER NOT NULL DEFAULT 0, thread_source TEXT)");
                break;
            case Schema::withoutThreads:
                exec("CREATE TABLE other (id TEXT)");
                break;
        }
    }
    // A StateDatabase is a local of the test body, so its connection closes before the fixture's
    // temporary folder is destroyed.
    ~StateDatabase() { sqlite3_close(db_); }

    // The defaults describe an ordinary unarchived command-line thread, so a test names only what
    // matters to it. Designated initialisers must follow the order of these fields.
    struct Row {
        std::string id;
        std::string rollout = "/r.jsonl";
        int64_t updatedAt = 1000;
        std::optional<int64_t> updatedAtMs{};
        std::optional<int64_t> recencyAtMs{};
        std::string source = "cli";
        std::string cwd = "/w";
        std::string title = "t";
        int archived = 0;
        std::optional<std::string> threadSource{};
    };

    // Pass false for milliseconds with the withoutMilliseconds schema: naming columns the table
    // lacks would make the prepare step fail.
    void insert(const Row& row, bool milliseconds = true) {
        std::string sql = milliseconds
                              ? "INSERT INTO threads (id, rollout_path, updated_at, source, cwd, "
                                "title, archived, thread_source, updated_at_ms, recency_at_ms) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                              : "INSERT INTO threads (id, rollout_path, updated_at, source, cwd, "
                                "title, archived, thread_source) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_text(statement, 1, row.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, row.rollout.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 3, row.updatedAt);
        sqlite3_bind_text(statement, 4, row.source.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 5, row.cwd.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 6, row.title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 7, row.archived);
        // A parameter left unbound is stored as NULL, which is how an absent optional reaches the
        // table. The same holds for the two millisecond columns below.
        if (row.threadSource) {
            sqlite3_bind_text(statement, 8, row.threadSource->c_str(), -1, SQLITE_TRANSIENT);
        }
        if (milliseconds) {
            if (row.updatedAtMs) {
                sqlite3_bind_int64(statement, 9, *row.updatedAtMs);
            }
            if (row.recencyAtMs) {
                sqlite3_bind_int64(statement, 10, *row.recencyAtMs);
            }
        }
        ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }

    void exec(const std::string& sql) {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // SQLite allocates the message, so it has to be released with sqlite3_free, which accepts
        // the null left after success.
        sqlite3_free(message);
    }

  private:
    fs::path path_;
    sqlite3* db_ = nullptr;
};

/// The test's own turn clock: a rollout line {"at": N} is a turn event at N
/// seconds since 1970; any other line is none.
std::optional<Date> atClock(std::string_view line) {
    // With exceptions turned off, a malformed line parses to a discarded value. That is not an
    // object, so noise in a rollout ends as no turn event.
    auto object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object() || !object.contains("at") || !object["at"].is_number()) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(object["at"].get<double>());
}

// Keeps the order of the threads, so comparing the result checks the sorting as well as the
// selection.
std::vector<std::string> ids(const std::vector<CodexThread>& threads) {
    std::vector<std::string> result;
    for (const auto& thread : threads) {
        result.push_back(thread.id);
    }
    return result;
}

class CodexThreads : public ::testing::Test {
  protected:
    testing::TempFolder folder;
    // Only a name: the file appears once a test opens a StateDatabase on it. The member is
    // initialised from folder, which must therefore be declared first.
    fs::path path = folder / "state_5.sqlite";
};

TEST_F(CodexThreads, threadByIdentifierIsBoundNeverPasted) {
    StateDatabase db(path, StateDatabase::Schema::current);
    db.insert({.id = "it's-mine",
               .rollout = "/r/1.jsonl",
               .updatedAt = 1700000000,
               .updatedAtMs = 1700000000999,
               .source = "vscode",
               .title = "Quote",
               .threadSource = "user"});
    db.insert({.id = "a/b", .title = "Slash"});
    db.insert({.id = "plain"});

    auto quoted = CodexThreadIndex::thread("it's-mine", path);
    ASSERT_TRUE(quoted);
    // With no recency value, both dates come out as the whole second 1700000000, without the 999
    // ms held in updated_at_ms.
    CodexThread expected{"it's-mine",
                         "/r/1.jsonl",
                         "/w",
                         "Quote",
                         false,
                         "vscode",
                         "user",
                         Date::fromUnixSeconds(1700000000),
                         Date::fromUnixSeconds(1700000000)};
    EXPECT_EQ(*quoted, expected);
    ASSERT_TRUE(CodexThreadIndex::thread("a/b", path));
    EXPECT_EQ(CodexThreadIndex::thread("a/b", path)->title, "Slash");
    // Pasted into the SQL text, the quote would close the literal and the added condition would
    // match every row. Bound as a value, it is just an identifier that no row has. The next one
    // would likewise have found "plain" by commenting out the rest.
    EXPECT_FALSE(CodexThreadIndex::thread("' OR '1'='1", path));
    EXPECT_FALSE(CodexThreadIndex::thread("plain' --", path));
    EXPECT_FALSE(CodexThreadIndex::thread("plain", folder / "missing.sqlite"));
}

TEST_F(CodexThreads, recentThreadsByMillisecondActivity) {
    StateDatabase db(path, StateDatabase::Schema::current);
    // Activity is the recency value if there is one, then updated_at_ms, then updated_at times
    // 1000. That gives 1009000 for "recent", 1005000 for "seconds-only" and 1000000 for "edge",
    // which is their order in the result.
    db.insert({.id = "old", .updatedAt = 900});
    db.insert({.id = "seconds-only", .updatedAt = 1005});
    db.insert({.id = "recent", .updatedAt = 1001, .updatedAtMs = 1001500, .recencyAtMs = 1009000});
    // Lies exactly on the cutoff of 1000 s, which is inclusive. Its seconds column, 999, would
    // have left it out, so the millisecond value has to take precedence.
    db.insert({.id = "edge", .updatedAt = 999, .updatedAtMs = 1000000});
    // Left out although it is newer than the other named threads.
    db.insert({.id = "archived", .updatedAt = 2000, .archived = 1});
    db.insert({.id = "", .updatedAt = 3000});

    auto threads = CodexThreadIndex::recentThreads(Date::fromUnixSeconds(1000), 10, path);
    EXPECT_EQ(ids(threads), (std::vector<std::string>{"recent", "seconds-only", "edge"}));
    ASSERT_FALSE(threads.empty());
    // activeAt comes from the recency column while updatedAt keeps to the seconds column, so the
    // two differ here.
    EXPECT_EQ(threads[0].activeAt, Date::fromUnixSeconds(1009));
    EXPECT_EQ(threads[0].updatedAt, Date::fromUnixSeconds(1001));
    // The row without an identifier takes its place within the limit, then is dropped.
    EXPECT_EQ(ids(CodexThreadIndex::recentThreads(Date::fromUnixSeconds(1000), 2, path)),
              (std::vector<std::string>{"recent"}));
}

TEST_F(CodexThreads, olderSchemaIsReadBySeconds) {
    StateDatabase db(path, StateDatabase::Schema::withoutMilliseconds);
    db.insert({.id = "a", .updatedAt = 1002}, false);
    db.insert({.id = "b", .updatedAt = 1004}, false);
    db.insert({.id = "c", .updatedAt = 999}, false);
    // The cutoff may have a fraction even though this schema stores whole seconds. Newest comes
    // first, so "b" at 1004 precedes "a" at 1002.
    auto threads = CodexThreadIndex::recentThreads(Date::fromUnixSeconds(1000.9), 5, path);
    EXPECT_EQ(ids(threads), (std::vector<std::string>{"b", "a"}));
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0].activeAt, threads[0].updatedAt);
    // Lookup by identifier has no cutoff, so the row that the recent list left out is still found.
    EXPECT_EQ(CodexThreadIndex::thread("c", path)->updatedAt, Date::fromUnixSeconds(999));
}

TEST_F(CodexThreads, unreadableDatabasesGiveNothing) {
    EXPECT_TRUE(CodexThreadIndex::recentThreads(Date{}, 5, folder / "missing.sqlite").empty());
    { StateDatabase db(path, StateDatabase::Schema::withoutThreads); }
    // The block above has closed its connection, leaving a sound database file in which the
    // threads table does not exist.
    EXPECT_TRUE(CodexThreadIndex::recentThreads(Date{}, 5, path).empty());
    EXPECT_FALSE(CodexThreadIndex::thread("x", path));
    testing::writeFixture(folder / "garbage.sqlite", "not a database at all, not even close");
    EXPECT_TRUE(CodexThreadIndex::recentThreads(Date{}, 5, folder / "garbage.sqlite").empty());
}

TEST_F(CodexThreads, databaseLockedByAnotherConnectionGivesNothingAfterTheBusyWait) {
    StateDatabase db(path, StateDatabase::Schema::current);
    db.insert({.id = "x", .updatedAt = 5000});
    // An exclusive transaction in the default journal mode keeps other connections from reading.
    // The index opens its own connection, so it meets this lock.
    db.exec("BEGIN EXCLUSIVE");
    db.exec("UPDATE threads SET title = 'changing'");
    // Each of these two calls has to give up after its wait and report nothing, as neither the old
    // title nor the uncommitted one can be read.
    EXPECT_TRUE(CodexThreadIndex::recentThreads(Date{}, 5, path).empty());
    EXPECT_FALSE(CodexThreadIndex::thread("x", path));
    db.exec("COMMIT");
    // The same lookup works once the lock is gone, which shows that the earlier failure leaves
    // nothing behind.
    ASSERT_TRUE(CodexThreadIndex::thread("x", path));
    EXPECT_EQ(CodexThreadIndex::thread("x", path)->title, "changing");
}

TEST_F(CodexThreads, recoverableSessionsHaveARecentTurnInTheirRollout) {
    StateDatabase db(path, StateDatabase::Schema::current);
    // Writes a rollout file and returns its full path, ready to be stored in the row that refers
    // to it.
    auto rollout = [&](const std::string& name, const std::string& text) {
        testing::writeFixture(folder / name, text);
        return (folder / name).string();
    };
    // The trailing noise has to be skipped to reach the turn event at 1500, which is past the
    // cutoff of 1000.
    db.insert({.id = "cli",
               .rollout = rollout("cli.jsonl", "{\"at\":1}\nnoise\n{\"at\":1500}\nnoise\n"),
               .updatedAt = 1600});
    db.insert({.id = "desktop",
               .rollout = rollout("desktop.jsonl", "{\"at\":1200}\n"),
               .updatedAt = 1500,
               .source = "vscode",
               .cwd = ""});
    // The last event in file order decides, not the greatest: 900 is before the cutoff, so the
    // earlier 1900 does not save the session.
    db.insert({.id = "stale-last",
               .rollout = rollout("stale.jsonl", "{\"at\":1900}\n{\"at\":900}\n"),
               .updatedAt = 1400});
    // The row's own time of 1300 is recent enough, but it does not stand in for a turn event. The
    // same goes for the rows below whose rollout is empty or cannot be found.
    db.insert({.id = "undated", .rollout = rollout("undated.jsonl", "a\nb\n"), .updatedAt = 1300});
    db.insert({.id = "empty", .rollout = rollout("empty.jsonl", ""), .updatedAt = 1300});
    db.insert({.id = "missing", .rollout = (folder / "none.jsonl").string(), .updatedAt = 1300});
    db.insert({.id = "no-rollout", .rollout = "", .updatedAt = 1300});
    // This row and the next two have a recent turn at 1500, so only their origin can exclude them:
    // a guardian thread source, a subagent object as source, and "exec".
    db.insert({.id = "guardian",
               .rollout = rollout("g.jsonl", "{\"at\":1500}\n"),
               .updatedAt = 1300,
               .threadSource = "guardian_review"});
    db.insert({.id = "helper",
               .rollout = rollout("h.jsonl", "{\"at\":1500}\n"),
               .updatedAt = 1300,
               .source = R"({"subagent":{"parent":"x"}})"});
    db.insert({.id = "exec",
               .rollout = rollout("e.jsonl", "{\"at\":1500}\n"),
               .updatedAt = 1300,
               .source = "exec"});

    // The only turn event lies before the last 256 KiB of the file.
    std::string longRollout = "{\"at\":1500}\n";
    // The file grows at least 1000 bytes beyond the tail that is read, far more than the 12 bytes
    // of the first line, so no part of the turn event falls inside it.
    while (longRollout.size() < CodexThreadIndex::rolloutTailBytes + 1000) {
        longRollout += "{\"noise\":\"" + std::string(100, 'x') + "\"}\n";
    }
    db.insert({.id = "long", .rollout = rollout("long.jsonl", longRollout), .updatedAt = 1300});

    auto records = CodexThreadIndex::recentSessions(Date::fromUnixSeconds(1000), path, atClock);
    // The sessions come newest first, 1600 before 1500. Only the one whose source is "vscode"
    // carries an application identifier.
    std::vector<RecoveredSessionRecord> expected = {
        {"cli", (folder / "cli.jsonl").string(), "/w", std::nullopt},
        {"desktop", (folder / "desktop.jsonl").string(), std::nullopt, "com.openai.codex"},
    };
    EXPECT_EQ(records, expected);
}

// No clock is passed here, so the index's own reading of Codex events is what gets tested.
TEST_F(CodexThreads, recoverableSessionsFollowCodexsOwnTurnEventsByDefault) {
    StateDatabase db(path, StateDatabase::Schema::current);
    // 2025-06-01T10:00:00Z is 1748772000 s after 1970.
    const std::string started =
        R"({"timestamp":"2025-06-01T10:00:00Z","type":"event_msg","payload":{"type":"task_started"}})";
    const std::string oldComplete =
        R"({"timestamp":"2025-05-01T10:00:00Z","type":"event_msg","payload":{"type":"task_complete"}})";
    const std::string tokens =
        R"({"timestamp":"2025-07-01T10:00:00Z","type":"event_msg","payload":{"type":"token_count"}})";
    // Both files hold the same three events and differ only in the order of the first two. In
    // "live" the last turn event is the start in June, in "old" it is the completion in May.
    testing::writeFixture(folder / "live.jsonl",
                          oldComplete + "\n" + started + "\n" + tokens + "\n");
    testing::writeFixture(folder / "old.jsonl",
                          started + "\n" + oldComplete + "\n" + tokens + "\n");
    db.insert({.id = "live", .rollout = (folder / "live.jsonl").string(), .updatedAt = 1748772000});
    db.insert({.id = "old", .rollout = (folder / "old.jsonl").string(), .updatedAt = 1748772000});

    // The cutoff is 72000 s, or 20 hours, before the June start. If the July token count were
    // taken for a turn event, both sessions would be kept.
    auto records = CodexThreadIndex::recentSessions(Date::fromUnixSeconds(1748700000), path);
    ASSERT_EQ(records.size(), 1u) << "a later token count is no turn event";
    EXPECT_EQ(records[0].id, "live");
}

TEST(CodexThreadIndexLocation, databaseFollowsConfigurationThenEnvironmentThenHome) {
    testing::TempHome home;
    const fs::path codexHome = "/c/.codex";
    struct Case {
        std::optional<std::string> config;
        std::optional<std::string> environment;
        fs::path expected;
    };
    // A quoted top-level sqlite_home wins over the environment. In it "~" stands for the home
    // folder, a relative path is taken from the Codex home, and dot segments are resolved, so
    // /abs/./x/../db/ gives /abs/db. An unquoted value, a key inside a table, a longer key or a
    // blank value counts as not set. A relative path from the environment is ignored, unlike one
    // from the configuration.
    const Case cases[] = {
        {"sqlite_home = \"~/codex-db\"\n", "/env", home / "codex-db/state_5.sqlite"},
        {"sqlite_home='db' # comment\n", std::nullopt, "/c/.codex/db/state_5.sqlite"},
        {"sqlite_home = \"/abs/./x/../db/\"", std::nullopt, "/abs/db/state_5.sqlite"},
        {"sqlite_home = bare\n", "/env", "/env/state_5.sqlite"},
        {"[tables]\nsqlite_home = \"/t\"\n", "/env", "/env/state_5.sqlite"},
        {"sqlite_home_dir = \"/wrong\"\n", std::nullopt, "/c/.codex/state_5.sqlite"},
        {"sqlite_home = \" \t \"\n", std::nullopt, "/c/.codex/state_5.sqlite"},
        {std::nullopt, "relative/env", "/c/.codex/state_5.sqlite"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodexThreadIndex::databaseURL(codexHome, c.config, c.environment), c.expected)
            << c.config.value_or("(none)");
    }
}

TEST(CodexThreadIndexLocation, topLevelStringReadsOneKeyBeforeTheFirstTable) {
    struct Case {
        const char* toml;
        std::optional<std::string> value;
    };
    // Double quotes decode escapes, while single quotes keep the backslash in C:\path as it is;
    // text after the closing quote is ignored. The first line with the exact key settles the
    // result even when its value is no string, so 42 gives none and "later" is not tried.
    // "keyboard" only begins with the key and is passed over. A Unicode line separator before the
    // key does not hide it, and reading stops at the first table header.
    const Case cases[] = {
        {"model = \"o3\"\r\nkey=\"a\\\"b\\n\\tc\\\\\"", "a\"b\n\tc\\"},
        {"  key\t =  'C:\\path' trailing", "C:\\path"},
        {"key = \"first\"\nkey = \"second\"", "first"},
        {"key = 42\nkey = \"later\"", std::nullopt},
        {"key = \"unterminated", std::nullopt},
        {"key =", std::nullopt},
        {"keyboard = \"x\"\nkey = \"y\"", "y"},
        {"\xe2\x80\xa8key = \"after a line separator\"", "after a line separator"},
        {"[section]\nkey = \"x\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CodexThreadIndex::topLevelString("key", c.toml), c.value) << c.toml;
    }
}

}  // namespace
}  // namespace brimlatch
