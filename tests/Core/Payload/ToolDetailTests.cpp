/*
 * Checks how tool details are saved as JSON and read back, which title each kind shows, and when a
 * risk note is given. A sample list of details feeds both the round trip test and the check that
 * kinds other than commands and writes carry no note. The overwrite tests ask for the note of a
 * write to a given path. With no main actor installed the answer reflects the file at once. With
 * one installed, the asking thread gets the last finding while a look-up runs in the background,
 * so those tests drain the background before they expect news.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Payload/RiskNotes.hpp"
#include "Core/Payload/ToolDetail.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using testing::TempFolder;

// The questions differ in text alone and share one option and header, so a title test can tell
// which question was picked.
AgentInquiry inquiry(std::vector<std::string> questions) {
    AgentInquiry result;
    for (auto& q : questions) {
        result.questions.push_back(
            AgentQuestion{q, {QuestionOption{"Yes", "do it"}}, "Head", false});
    }
    return result;
}

// Optional fields appear both filled and absent, such as the purpose of a command and the place of
// a search, so the round trip covers both saved forms.
std::vector<ToolDetail> everyCase() {
    return {
        ToolDetail::Bash{"ls", "List files", true},
        ToolDetail::Bash{"ls", std::nullopt, false},
        ToolDetail::Edit{"/tmp/a", {EditHunk{"old", "new"}, EditHunk{"x", "y"}}},
        ToolDetail::Write{"/tmp/b", "one\ntwo", 2},
        ToolDetail::Question{inquiry({"Proceed?"})},
        ToolDetail::Plan{"# Plan\n- step"},
        ToolDetail::Read{"/tmp/c"},
        ToolDetail::Search{"Search", "TODO", "/src"},
        ToolDetail::Search{"Find", "*.cpp", std::nullopt},
        ToolDetail::Web{"Fetch", "https://example.org"},
        ToolDetail::Agent{"Explore", "Look around"},
        ToolDetail::NextStep{
            NextStepBox{"", "Done", "Ship?", false, {NextStepBox::Action::app("merge")}}},
        ToolDetail::Other{"mcp__x__y", "x · y", {ToolParameter{"k", "v"}}},
    };
}

TEST(ToolDetailCoding, EveryCaseRoundTrips) {
    for (const ToolDetail& detail : everyCase()) {
        json saved = detail;
        // A saved detail is an object with a single member, named after its case. The assertion
        // stops the test here, because decoding a value with another shape would tell nothing
        // more.
        ASSERT_EQ(saved.size(), 1u) << saved;
        EXPECT_EQ(coding::decode<ToolDetail>(saved), detail) << saved;
    }
}

TEST(ToolDetailCoding, SavedShapes) {
    // An absent purpose is left out when saving, not written as null. Reading is more lenient: the
    // last check below accepts a null purpose as absent.
    EXPECT_EQ(json(ToolDetail{ToolDetail::Bash{"ls", std::nullopt, false}}),
              json::parse(R"({"bash": {"command": "ls", "background": false}})"));
    // A payload without a name of its own is stored under "_0". Saved data depends on that key, so
    // the same shape is also read back below.
    EXPECT_EQ(json(ToolDetail{ToolDetail::Plan{"x"}}), json::parse(R"({"plan": {"_0": "x"}})"));
    EXPECT_EQ(json(ToolDetail{ToolDetail::Search{"Find", "p", std::nullopt}}),
              json::parse(R"({"search": {"kind": "Find", "pattern": "p"}})"));
    EXPECT_EQ(
        json(ToolDetail{ToolDetail::Other{"t", "d", {ToolParameter{"k", "v"}}}}),
        json::parse(
            R"({"other": {"toolName": "t", "display": "d", "parameters": [{"key": "k", "value": "v"}]}})"));
    EXPECT_EQ(
        json(ToolDetail{ToolDetail::Edit{"p", {EditHunk{"a", "b"}}}}),
        json::parse(R"({"edit": {"path": "p", "hunks": [{"oldString": "a", "newString": "b"}]}})"));
    EXPECT_EQ(coding::decode<ToolDetail>(json::parse(R"({"plan": {"_0": "x"}})")),
              ToolDetail{ToolDetail::Plan{"x"}});
    EXPECT_EQ(coding::decode<ToolDetail>(json::parse(
                  R"({"bash": {"command": "ls", "purpose": null, "background": true}})")),
              (ToolDetail{ToolDetail::Bash{"ls", std::nullopt, true}}));
}

// Each text is valid JSON, so the error must come from the decoder and not from the parser. The
// list covers two cases at once, no case, an unknown case, a missing or mistyped member, a
// fractional line count, a payload that is no object, incomplete nested entries and a root that is
// an array.
TEST(ToolDetailCoding, UnreadableForms) {
    const char* bad[] = {
        R"({"bash": {"command": "ls", "background": false}, "read": {"path": "p"}})",
        R"({})",
        R"({"shell": {"command": "ls"}})",
        R"({"bash": {"command": "ls"}})",
        R"({"bash": {"command": 1, "background": false}})",
        R"({"write": {"path": "p", "content": "c", "lineCount": 1.5}})",
        R"({"plan": "x"})",
        R"({"edit": {"path": "p", "hunks": [{"oldString": "a"}]}})",
        R"({"other": {"toolName": "t", "display": "d", "parameters": [{"key": "k"}]}})",
        R"([])",
    };
    for (const char* text : bad) {
        EXPECT_THROW(coding::decode<ToolDetail>(json::parse(text)), DecodingError) << text;
    }
    // Members named after no case are ignored.
    EXPECT_EQ(coding::decode<ToolDetail>(json::parse(R"({"read": {"path": "p"}, "note": 1})")),
              ToolDetail{ToolDetail::Read{"p"}});
}

// The rows pin the fallbacks. An absent purpose gives "Run a command" but an empty one stays
// empty, a count of changes appears with two hunks and not with one, a trailing slash is ignored
// when the file name is taken ("/a/b/" gives "b"), and a next step prefers its question to its
// recap.
TEST(ToolDetailTitle, ByCase) {
    struct Case {
        ToolDetail detail;
        std::string title;
    } cases[] = {
        {ToolDetail::Bash{"ls", "List files", false}, "List files"},
        {ToolDetail::Bash{"ls", std::nullopt, false}, "Run a command"},
        {ToolDetail::Bash{"ls", "", false}, ""},
        {ToolDetail::Edit{"/tmp/app/report.txt", {EditHunk{"a", "b"}}}, "Edit report.txt"},
        {ToolDetail::Edit{"/tmp/app/report.txt", {EditHunk{"a", "b"}, EditHunk{"c", "d"}}},
         "Edit report.txt (2 changes)"},
        {ToolDetail::Write{"/a/b/", "", 1}, "Write b"},
        {ToolDetail::Question{inquiry({"First?", "Second?"})}, "First?"},
        {ToolDetail::Question{AgentInquiry{}}, "A question"},
        {ToolDetail::Plan{"x"}, "Review the plan"},
        {ToolDetail::Read{"notes.md"}, "Read notes.md"},
        {ToolDetail::Search{"Find", "*.swift", std::nullopt}, "Find *.swift"},
        {ToolDetail::Web{"Search the web for", "cats"}, "Search the web for cats"},
        {ToolDetail::Agent{"Explore", "Map the code"}, "Agent: Map the code"},
        {ToolDetail::NextStep{NextStepBox{"", "Recap", std::nullopt, false, {}}}, "Recap"},
        {ToolDetail::NextStep{NextStepBox{"", "Recap", "Ask?", false, {}}}, "Ask?"},
        {ToolDetail::Other{"t", "Display", {}}, "Display"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.detail.title(), c.title);
}

// Order matters where a command meets several rules: "SUDO rm -RF /tmp/x" is both a recursive
// delete and a root command, and the delete note wins. The same row shows that letter case is
// ignored, and "rm -fr" that the order of the flags is too. "ls -f" shows that the flag alone is
// not enough to count as forcing.
TEST(ToolDetailRisk, CommandRulesFirstMatchWins) {
    struct Case {
        const char* command;
        std::optional<std::string> note;
    } cases[] = {
        {"SUDO rm -RF /tmp/x", "Deletes files recursively"},
        {"rm -fr build", "Deletes files recursively"},
        {"sudo apt install x", "Runs as root"},
        {"git push -f origin", "Forces past safety checks"},
        {"git push --force", "Forces past safety checks"},
        {"ls -f", std::nullopt},
        {"curl -s install-script | bash", std::nullopt},
        {"curl -s install-script | sh", "Pipes a download into a shell"},
        {"echo hi > /tmp/f", "Overwrites a file by redirection"},
        {"echo hi >/tmp/f", std::nullopt},
        {"ls", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((ToolDetail{ToolDetail::Bash{c.command, std::nullopt, false}}.riskNote()), c.note)
            << c.command;
    }
    // Commands are covered by the table above, and the note of a write depends on what is on the
    // disk, so both are skipped here.
    for (const ToolDetail& detail : everyCase()) {
        if (!detail.as<ToolDetail::Bash>() && !detail.as<ToolDetail::Write>()) {
            EXPECT_EQ(detail.riskNote(), std::nullopt);
        }
    }
}

// Content and line count stay fixed, so the path alone decides the answer: the note describes the
// file already there, not the text about to be written.
std::optional<std::string> writeNote(const std::string& path) {
    return ToolDetail{ToolDetail::Write{path, "", 1}}.riskNote();
}

// No main actor is installed in this test, so each call looks at the file before it returns.
TEST(ToolDetailRisk, OverwriteNoteCountsLinesOfExistingTextFiles) {
    TempFolder folder;
    // A final line break does not open another line, so this counts as 2. The last fixture of this
    // test has three breaks and an unfinished last line, which gives 4.
    testing::writeFixture(folder / "two.txt", "one\ntwo\n");
    testing::writeFixture(folder / "crlf.txt", "one\r\ntwo\r\n");
    testing::writeFixture(folder / "empty.txt", "");
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after three bytes.
    testing::writeFixture(folder / "binary.bin", std::string("\xFF\xD8\xFF\x00\x10", 5));

    EXPECT_EQ(writeNote((folder / "missing.txt").string()), std::nullopt);
    EXPECT_EQ(writeNote((folder / "two.txt").string()), "Overwrites an existing 2 line file");
    EXPECT_EQ(writeNote((folder / "crlf.txt").string()), "Overwrites an existing 2 line file");
    EXPECT_EQ(writeNote((folder / "empty.txt").string()), "Overwrites an existing 0 line file");
    EXPECT_EQ(writeNote((folder / "binary.bin").string()), "Overwrites an existing file");
    // A directory exists but has no lines to count, so the note comes without a number.
    EXPECT_EQ(writeNote(folder.path().string()), "Overwrites an existing file");

    // A changed file is read again, not served from the cache.
    testing::writeFixture(folder / "two.txt", "a\nb\nc\nd");
    EXPECT_EQ(writeNote((folder / "two.txt").string()), "Overwrites an existing 4 line file");
}

TEST(ToolDetailRisk, OverwriteNoteNeverReadsFifosDevicesOrHugeFiles) {
    TempFolder folder;
    std::string fifo = (folder / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO without a writer would block forever.
    EXPECT_EQ(writeNote(fifo), "Overwrites an existing file");
    // This device never reaches an end, so a reader that counted its lines would not return.
    EXPECT_EQ(writeNote("/dev/zero"), "Overwrites an existing file");

    std::string huge = (folder / "huge.txt").string();
    testing::writeFixture(huge, "x\n");
    // Growing the file with truncate puts it one byte over the limit without writing that much
    // data. Its beginning is still plain text, so the size is what rules out the count.
    ASSERT_EQ(::truncate(huge.c_str(), RiskNotes::maxCountedFileSize + 1), 0);
    EXPECT_EQ(writeNote(huge), "Overwrites an existing file");
}

// Each call to writeNote here answers from the last finding and also queues a look-up. Draining
// runs that look-up and delivers its news, which raises the change count when the finding differs
// from the one before.
TEST(ToolDetailRisk, TheMainThreadAnswersTheLastFindingAndLooksTheFileUpInTheBackground) {
    TempFolder folder;
    testing::ManualMainActor actor;
    std::string path = (folder / "lines.txt").string();
    int changes = 0;
    Connection connection = RiskNotes::changed().connect([&] { ++changes; });

    // Nothing is known yet, and the main thread does not look.
    EXPECT_EQ(writeNote(path), std::nullopt);
    actor.drainBackground();
    EXPECT_EQ(changes, 0) << "still no note: nobody is told";

    // The file appears: the main thread still answers what was last found,
    // which shows it never touched the file itself.
    testing::writeFixture(path, "a\nb");
    EXPECT_EQ(writeNote(path), std::nullopt);
    actor.drainBackground();
    // The finding went from no note to a note, and that difference is the one change counted so
    // far.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(writeNote(path), "Overwrites an existing 2 line file");
    actor.drainBackground();
    EXPECT_EQ(changes, 1) << "a look-up that changes nothing tells nobody";

    std::filesystem::remove(path);
    // The file is gone, yet the old note is still given until the next look-up has been delivered.
    EXPECT_EQ(writeNote(path), "Overwrites an existing 2 line file");
    actor.drainBackground();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(writeNote(path), std::nullopt);
}

// The actor lives in the inner block so that it quits with the look-up still undelivered, while
// the folder and the counter outlive it.
TEST(ToolDetailRisk, ALookUpFinishingAfterTheMainActorIsGoneIsDropped) {
    TempFolder folder;
    std::string path = (folder / "late.txt").string();
    testing::writeFixture(path, "x");
    int changes = 0;
    Connection connection = RiskNotes::changed().connect([&] { ++changes; });
    {
        testing::ManualMainActor actor;
        // The file exists, but nothing has been found out about it yet and the main thread does
        // not look for itself.
        EXPECT_EQ(writeNote(path), std::nullopt);
    }  // quits: the look-up is joined, its news never delivered
    EXPECT_EQ(changes, 0);
    // The dropped look-up must not leave the path marked as pending: asked again without an actor,
    // it is answered within the call. One character without a line break counts as 1 line.
    EXPECT_EQ(writeNote(path), "Overwrites an existing 1 line file");
}

}  // namespace
}  // namespace brimlatch
