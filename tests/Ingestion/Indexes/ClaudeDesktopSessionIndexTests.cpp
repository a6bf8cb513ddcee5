/*
 * Checks how desktop session records are gathered from a folder tree and how one is found by a
 * command-line session identifier. Each test writes small JSON files into its own temporary
 * folder, then scans that folder through sessions or record.
 */
#include "Ingestion/Indexes/ClaudeDesktopSessionIndex.hpp"

#include <gtest/gtest.h>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

class ClaudeDesktopSessions : public ::testing::Test {
  protected:
    void write(const std::string& relative, const std::string& json) {
        testing::writeFixture(folder / relative, json);
    }
    testing::TempFolder folder;
};

TEST_F(ClaudeDesktopSessions, recordCollectsCurrentAndPriorIdentifiers) {
    write("local_a.json", R"({"sessionId":"desk-1","cliSessionId":"","title":"Refactor",)"
                          R"("priorCliSessionIds":["","cli-1","cli-2"],"isArchived":false})");
    auto sessions = ClaudeDesktopSessionIndex::sessions(folder.path());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0], (ClaudeDesktopSession{"desk-1", {"cli-1", "cli-2"}, false, "Refactor"}));

    // This overwrites the same file, so one record is still expected. The number 2 spoils the
    // whole prior list, "cli-1" included, and the text "true" is not a boolean, so the record
    // counts as not archived.
    write("local_a.json", R"({"sessionId":"","cliSessionId":"cli-0","title":"",)"
                          R"("priorCliSessionIds":["cli-1",2],"isArchived":"true"})");
    sessions = ClaudeDesktopSessionIndex::sessions(folder.path());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0], (ClaudeDesktopSession{"", {"cli-0"}, false, std::nullopt}));
}

// The three levels include the starting folder: local_3 lies two folders down and is read, local_4
// one deeper is not. The accepted files hold the same identifiers, so a count of 3 also shows that
// duplicates are not merged.
TEST_F(ClaudeDesktopSessions, onlySessionFilesUpToThreeLevelsDownAreRead) {
    const std::string record = R"({"sessionId":"s","cliSessionId":"c"})";
    write("local_1.json", record);
    write("one/local_2.json", record);
    write("one/two/local_3.json", record);
    write("one/two/three/local_4.json", record);
    write("local_5.txt", record);
    write("x.json", record);
    write(".hidden/local_6.json", record);
    write(".local_7.json", record);
    write("local_8.json", R"({"sessionId":5,"cliSessionId":"c"})");
    write("local_9.json", "not json");
    write("local_10.json", "[]");
    auto sessions = ClaudeDesktopSessionIndex::sessions(folder.path());
    EXPECT_EQ(sessions.size(), 3u);
    EXPECT_TRUE(ClaudeDesktopSessionIndex::sessions(folder / "missing").empty());
}

TEST_F(ClaudeDesktopSessions, lookupPassesOverArchivedRecords) {
    // Both this record and the live one know "cli-9". The search has to go on past the archived
    // match to reach the other, which lists it only as a prior identifier.
    write("a/local_archived.json",
          R"({"sessionId":"old","cliSessionId":"cli-9","isArchived":true})");
    write("b/local_live.json", R"({"sessionId":"new","priorCliSessionIds":["cli-9"]})");
    write("c/local_only_archived.json",
          R"({"sessionId":"gone","cliSessionId":"cli-7","isArchived":true})");
    auto found = ClaudeDesktopSessionIndex::record("cli-9", folder.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->localID, "new");
    EXPECT_FALSE(ClaudeDesktopSessionIndex::record("cli-7", folder.path()));
    // Identifiers are compared whole, so a shared beginning is no match.
    EXPECT_FALSE(ClaudeDesktopSessionIndex::record("cli", folder.path()));
}

}  // namespace
}  // namespace brimlatch
