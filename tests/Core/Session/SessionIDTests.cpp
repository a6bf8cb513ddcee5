/*
 * Pins how UUIDs are picked out of text, how a transcript path is judged to belong to a session
 * other than a given one, and how the last component of a path is taken. The constants A and B
 * feed the first two groups, and upper() derives spellings of A that must count as the same UUID.
 */
#include "Core/Session/SessionID.hpp"

#include <gtest/gtest.h>

#include "Core/Text/LastPathComponent.hpp"

namespace brimlatch {
namespace {

const std::string A = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
const std::string B = "11111111-2222-3333-4444-555555555555";

// The cast to unsigned char is needed because std::toupper is undefined for negative char values.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(SessionID, FindsUUIDsInOrder) {
    EXPECT_EQ(SessionID::uuids(A + "/" + B), (std::vector<std::string>{A, B}));
    EXPECT_EQ(SessionID::uuids("no identifiers here"), std::vector<std::string>{});
    // Matches come back in lower case whatever the input's case, and neighbouring text does not
    // block them.
    EXPECT_EQ(SessionID::uuids("x" + upper(A) + ".jsonl"), std::vector<std::string>{A});
    // Embedded in a longer run of hexadecimal digits it is still found.
    EXPECT_EQ(SessionID::uuids("ff" + A + "ff"), std::vector<std::string>{A});
    EXPECT_EQ(SessionID::uuids(A.substr(0, 35)), std::vector<std::string>{});
    // 72 characters back to back give two matches, so the search resumes right after the first
    // one.
    EXPECT_EQ(SessionID::uuids(A + A), (std::vector<std::string>{A, A}));
}

TEST(SessionID, TranscriptNamesAnotherSession) {
    struct Case {
        std::string path;
        std::string sessionID;
        bool answer;
    };
    // Both sides must be UUIDs and differ beyond letter case. A file name that holds the session's
    // own UUID beside another one does not count.
    const Case cases[] = {
        {"/p/" + A + ".jsonl", B, true},
        {"/p/" + A + ".jsonl", A, false},
        {"/p/" + A + ".jsonl", upper(A), false},
        {"/p/" + upper(A) + ".jsonl", A, false},
        {"/p/" + A + ".jsonl", "claude:" + B, false},  // not a UUID itself
        {"/p/" + A + "/transcript.jsonl", B, false},   // only in a folder
        {"/p/rollout-" + A + "-" + B + ".jsonl", B, false},
        {"/p/notes.txt", B, false},
        {"", B, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionID::transcriptNamesAnotherSession(c.path, c.sessionID), c.answer)
            << c.path << " / " << c.sessionID;
    }
}

TEST(LastPathComponent, AsAFileURLGivesIt) {
    EXPECT_EQ(lastPathComponent("/Users/me/project"), "project");
    EXPECT_EQ(lastPathComponent("/Users/me/project/"), "project");
    EXPECT_EQ(lastPathComponent("/Users/me/project//"), "project");
    EXPECT_EQ(lastPathComponent("/"), "/");
    EXPECT_EQ(lastPathComponent("project"), "project");
    EXPECT_EQ(lastPathComponent(""), "");
}

}  // namespace
}  // namespace brimlatch
