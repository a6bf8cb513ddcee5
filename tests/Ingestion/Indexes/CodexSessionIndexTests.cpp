/*
 * Checks the lookup of a session's name in a log of JSON lines, where a later usable name replaces
 * an earlier one and unusable lines are passed over.
 */
#include "Ingestion/Indexes/CodexSessionIndex.hpp"

#include <gtest/gtest.h>

#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

TEST(CodexSessionIndex, lastNonBlankNameOfTheSessionWins) {
    testing::TempFolder folder;
    // None of the lines after the first may change the name of "t-1": they are not JSON, belong to
    // another identifier, or hold a blank or non-text name. The name found is also trimmed.
    testing::writeFixture(folder / "session_index.jsonl",
                          "{\"id\":\"t-1\",\"thread_name\":\"  First name \\n\"}\n"
                          "not json at all\n"
                          "\n"
                          "{\"id\":\"t-2\",\"thread_name\":\"Other thread\"}\n"
                          "{\"id\":\"t-1\",\"thread_name\":\"   \"}\n"
                          "{\"id\":\"t-1\",\"thread_name\":7}\n"
                          "[\"t-1\",\"array\"]\n"
                          "{\"id\":\"T-1\",\"thread_name\":\"case differs\"}\n");
    std::string text = testing::readFixture(folder / "session_index.jsonl");
    EXPECT_EQ(CodexSessionIndex::title("t-1", text), "First name");
    EXPECT_EQ(CodexSessionIndex::title("t-2", text), "Other thread");
    EXPECT_EQ(CodexSessionIndex::title("t-3", text), std::nullopt);

    // This line has no closing newline and must still be read.
    text += "{\"id\":\"t-1\",\"thread_name\":\"Renamed\"}";
    EXPECT_EQ(CodexSessionIndex::title("t-1", text), "Renamed");
}

}  // namespace
}  // namespace brimlatch
