/*
 * Checks what the engine profiles can tell about a session from its identifier: whether a Codex
 * thread is a helper, which title it has, and whether Cursor holds a chat. The look-ups run
 * against a real SQLite database, a JSON-lines index and workspace folders, built afresh in a
 * temporary folder. The Codex look-ups answer with an empty optional when they find nothing, which
 * the tests keep apart from `false`; the Cursor one answers plain true or false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Adapters/Engines/CursorEngineProfile.hpp"
#include "Ingestion/Indexes/CodexThread.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using testing::TempFolder;

TEST(CodexEngineProfileThreads, HelperThreadsAreTheEnginesOwn) {
    struct Case {
        std::string source;
        std::string threadSource;
        bool helper;
    };
    // Either field can mark a helper: a non-empty `threadSource` does so even when the source is
    // `cli`. In the source, `subagent` counts as a key or as a value, but only as the whole quoted
    // word and only when the text starts with `{`, so one leading space is enough to turn the
    // answer to false.
    const std::vector<Case> cases = {
        {"cli", "", false},
        {"cli", "subagent", true},
        {"cli", "guardian_review", true},
        {R"({"subagent":{"thread_spawn":{"parent":"x"}}})", "", true},
        {R"({"kind":"subagent"})", "", true},
        // Not a JSON object text, or the word not as a JSON string.
        {R"(["subagent"])", "", false},
        {R"( {"subagent":1})", "", false},
        {R"({"kind":"subagents"})", "", false},
    };
    for (const auto& c : cases) {
        CodexThread thread;
        thread.id = "t";
        thread.source = c.source;
        thread.threadSource = c.threadSource;
        EXPECT_EQ(CodexEngineProfile::isHelperThread(thread), c.helper) << c.source;
    }
}

class CodexStateDatabase : public ::testing::Test {
  protected:
    TempFolder folder;
    // Built from `folder`, so it must stay declared after it.
    std::filesystem::path database = folder / "state_5.sqlite";

    void SetUp() override {
        // The real sqlite3 program writes the database, as Codex's own would be.
        auto result = testing::runProgram(
            "/usr/bin/sqlite3",
            {database.string(),
             "CREATE TABLE threads (id TEXT PRIMARY KEY, rollout_path TEXT, created_at INTEGER, "
             "updated_at INTEGER NOT NULL, source TEXT, cwd TEXT, title TEXT, archived INTEGER "
             "NOT NULL DEFAULT 0, thread_source TEXT, updated_at_ms INTEGER, recency_at_ms "
             "INTEGER);"
             "INSERT INTO threads (id, rollout_path, updated_at, source, cwd, title, "
             "thread_source) VALUES ('main-1', '/r/main.jsonl', 1, 'cli', '/w', 'Main', ''),"
             "('helper-1', '/r/helper.jsonl', 1, '{\"subagent\":{}}', '/w', 'Helper', '');"});
        // A fatal failure in `SetUp` makes GoogleTest skip the test body, so no look-up runs
        // against a half-made database.
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
};

TEST_F(CodexStateDatabase, TheThreadChecksTellRealFromHelperSessions) {
    EXPECT_EQ(CodexEngineProfile::isHelperSession("main-1", database), false);
    EXPECT_EQ(CodexEngineProfile::isHelperSession("helper-1", database), true);
    // An unknown thread is not reported as a real session: the empty optional differs from
    // `false`, and a missing database file gives the same answer.
    EXPECT_EQ(CodexEngineProfile::isHelperSession("unknown", database), std::nullopt);
    EXPECT_EQ(CodexEngineProfile::isHelperSession("main-1", folder / "missing.sqlite"),
              std::nullopt);
}

TEST_F(CodexStateDatabase, AnAgentSuppliedIdentifierCannotReshapeTheLookUp) {
    // Quotes stay text inside a bound parameter: no row matches them.
    EXPECT_EQ(CodexEngineProfile::isHelperSession("x' OR '1'='1", database), std::nullopt);
    // If the text were pasted into the statement, the quote would end the string and `--` would
    // hide the rest, so the row `main-1` would be found.
    EXPECT_EQ(CodexEngineProfile::isHelperSession("main-1' --", database), std::nullopt);
    // Identifiers that could name a path are refused before any look-up.
    EXPECT_EQ(CodexEngineProfile::isHelperSession("../main-1", database), std::nullopt);
    EXPECT_EQ(CodexEngineProfile::isHelperSession("a/b", database), std::nullopt);
}

TEST(CodexEngineProfileTitles, TheTitleComesFromTheSessionIndexFile) {
    TempFolder folder;
    auto index = folder / "session_index.jsonl";
    testing::writeFixture(
        index, R"({"id":"abc","thread_name":"Fix the build","updated_at":"2026-01-01T00:00:00Z"})"
               "\n");
    EXPECT_EQ(CodexEngineProfile::title("abc", index), "Fix the build");
    // An identifier absent from the index and an index file that does not exist both give no
    // title.
    EXPECT_EQ(CodexEngineProfile::title("other", index), std::nullopt);
    EXPECT_EQ(CodexEngineProfile::title("abc", folder / "none.jsonl"), std::nullopt);
}

TEST(CursorEngineProfileChats, ASessionIsKnownWhenSomeWorkspaceHoldsItsChat) {
    TempFolder folder;
    auto first = folder / "chats";
    auto second = folder / "other-chats";
    std::filesystem::create_directories(first / "workspace-a" / "chat-1");
    std::filesystem::create_directories(second / "workspace-b");
    testing::writeFixture(second / "workspace-b" / "chat-2", "");
    // The missing folder comes first to show that it does not end the search. The chats lie in
    // different folders, and one is a directory while the other is an empty file, so either kind
    // of entry counts.
    std::vector<std::filesystem::path> folders{folder / "missing", first, second};

    EXPECT_TRUE(CursorEngineProfile::hasChat("chat-1", folders));
    EXPECT_TRUE(CursorEngineProfile::hasChat("chat-2", folders));
    EXPECT_FALSE(CursorEngineProfile::hasChat("chat-3", folders));
    // Identifiers that reach outside one workspace entry are refused, even
    // where the path they would make exists.
    EXPECT_FALSE(CursorEngineProfile::hasChat("..", folders));
    // From `workspace-a` this path leads back to the existing `chat-1`, so a bare existence check
    // would say true.
    EXPECT_FALSE(CursorEngineProfile::hasChat("../workspace-a/chat-1", folders));
    // This resolves to `workspace-a` itself, which exists too.
    EXPECT_FALSE(CursorEngineProfile::hasChat("chat-1/..", folders));
    EXPECT_FALSE(CursorEngineProfile::hasChat("", folders));
}

}  // namespace
}  // namespace brimlatch
