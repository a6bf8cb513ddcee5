/*
 * Checks the short line that describes a tool call, made from the tool's name and its JSON input.
 * The first test covers wording and the choice of input field across differently named tools. The
 * others cover shortening, which counts characters as a reader sees them and not bytes, and the
 * removal of backslash escapes from patterns.
 */
#include "Ingestion/Transcripts/ToolActivity.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Text/Graphemes.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;

// The count is in pieces, not bytes: 100 times "é" is 100 characters but 200 bytes in UTF-8.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(ToolActivity, EachAgentsToolNamesReadTheSame) {
    struct Case {
        std::string tool;
        json input;
        std::string expected;
    };
    // When several fields are present, the tool's name decides which wins: Read takes file_path,
    // read_file takes absolute_path. A field of the wrong type is passed over, so cmd 3 gives way
    // to command, but an empty description still counts and gives an empty line. Grep patterns
    // lose punctuation escapes while Glob patterns keep them. A URL without a host leaves the bare
    // tool name. Empty inputs are written json::object() because an empty json value would be
    // null.
    const std::vector<Case> cases{
        {"Read", {{"file_path", "/a/b.txt"}, {"absolute_path", "/x/y.txt"}}, "Read b.txt"},
        {"read_file", {{"file_path", "/a/b.txt"}, {"absolute_path", "/x/y.txt"}}, "Read y.txt"},
        {"read", {{"filePath", "/a/notes.md"}}, "Read notes.md"},
        {"Edit", {{"path", "src/x.cpp"}}, "Edit x.cpp"},
        {"MultiEdit", {{"file_path", "/r/m.h"}}, "Edit m.h"},
        {"write_file", {{"file_path", "/r/new.py"}}, "Write new.py"},
        {"patch", json::object(), "Applying a patch"},
        {"NotebookEdit", {{"notebook_path", "/n/book.ipynb"}}, "Edit book.ipynb"},
        {"Bash", {{"description", "List\nfiles"}, {"command", "ls"}}, "List files"},
        {"Bash", {{"description", ""}, {"command", "ls"}}, ""},
        {"Bash", {{"command", "ls -la"}}, "Running ls -la"},
        {"run_shell_command", {{"command", "git status"}}, "Running git status"},
        {"exec_command", {{"cmd", 3}, {"command", "pwd"}}, "Running pwd"},
        {"exec_command", {{"cmd", "whoami"}, {"command", "pwd"}}, "Running whoami"},
        {"Grep", {{"pattern", "\\.cpp\\d"}}, "Searching for .cpp\\d"},
        {"Glob", {{"pattern", "**/\\.h"}}, "Finding **/\\.h"},
        {"WebFetch", {{"url", "https://user@docs.example.com:8080/a?b"}}, "Fetch docs.example.com"},
        {"WebFetch", {{"url", "https://ex%41mple.org/"}}, "Fetch ex%41mple.org"},
        {"WebFetch", {{"url", "file:///etc/hosts"}}, "WebFetch"},
        {"WebFetch", {{"url", "not a url"}}, "WebFetch"},
        {"web_fetch", {{"prompt", "summarise"}, {"url", "https://a.b"}}, "Fetch summarise"},
        {"WebSearch", {{"query", "c++ ranges"}}, "Search web: c++ ranges"},
        {"Task", {{"description", "Explore the repo"}}, "Agent: Explore the repo"},
        {"TodoWrite", json::object(), "Updating tasks"},
        {"AskUserQuestion", {{"questions", json::array()}}, "Asking a question"},
        {"AskUserQuestion",
         {{"questions", {{{"question", "Which one?"}}, {{"question", "Second?"}}}}},
         "Which one?"},
        {"AskUserQuestion", {{"questions", {{{"header", "x"}}}}}, "Asking a question"},
        {"ExitPlanMode", json::object(), "Plan ready for review"},
        {"mcp__ccd_turn__wrap_up", json::object(), "Wrapping up"},
        {"Skill", {{"skill", "pdf"}}, "Skill: pdf"},
        {"Skill", json::object(), "Skill"},
        {"Read", json::object(), "Read"},
        {"mcp__github__create_issue", {{"title", "x"}}, "github · create issue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolActivity::describe(c.tool, c.input), c.expected) << c.tool << " " << c.input;
    }
}

TEST(ToolActivity, LongTextsAreShortenedByCharacters) {
    const std::string description = repeated("é", 100);
    const std::string line = ToolActivity::describe("Bash", {{"description", description}});
    // The line limit is 64 characters with the ellipsis included: 63 letters and one mark. Exactly
    // 64 letters pass unchanged.
    EXPECT_EQ(line, repeated("é", 63) + "…");
    EXPECT_EQ(ToolActivity::describe("Bash", {{"description", repeated("a", 64)}}),
              repeated("a", 64));

    // The prefix counts under the line rule.
    const std::string query = repeated("q", 60);
    // "Search web: " takes 12 characters, which leaves 51 for the query and 1 for the ellipsis: 64
    // in all.
    EXPECT_EQ(ToolActivity::describe("WebSearch", {{"query", query}}),
              "Search web: " + repeated("q", 51) + "…");

    const std::string command = repeated("0123456789", 10);
    // Commands are cut in the middle instead, so the end stays visible. Of 100 characters the
    // first 35 and last 24 remain, and with "Running " the line is 70 long, past the limit of 64
    // that the other texts keep.
    EXPECT_EQ(ToolActivity::describe("Bash", {{"command", command}}),
              "Running " + command.substr(0, 35) + " … " + command.substr(76));
}

TEST(ToolActivity, TruncateMiddleKeepsBothEnds) {
    const std::string hundred = repeated("abcd", 25);
    // The limit counts the ellipsis but not the spaces around it. A limit of 60 leaves 59
    // characters, split 35 and 24; a limit of 48 leaves 47, split 28 and 19.
    EXPECT_EQ(ToolActivity::truncateMiddle(hundred, 60),
              hundred.substr(0, 35) + " … " + hundred.substr(76));
    EXPECT_EQ(ToolActivity::truncateMiddle(hundred, 48),
              hundred.substr(0, 28) + " … " + hundred.substr(81));
    EXPECT_EQ(ToolActivity::truncateMiddle(repeated("x", 60), 60), repeated("x", 60));
    // A limit as small as 8 leaves the text whole, although it is far longer.
    EXPECT_EQ(ToolActivity::truncateMiddle(hundred, 8), hundred);
    // Pieces are trimmed where the cut falls on spaces; line feeds are spaces.
    const std::string spaced =
        repeated("a", 34) + "  " + repeated("b", 40) + "   " + repeated("c", 23);
    // The head of 35 is 34 letters and a space, the tail of 24 a space and 23 letters; trimming
    // drops both spaces, so the separator's own are the only ones left.
    EXPECT_EQ(ToolActivity::truncateMiddle(spaced, 60),
              repeated("a", 34) + " … " + repeated("c", 23));
    // Text within the limit is tidied too: outer spaces go and the line feed becomes a space.
    EXPECT_EQ(ToolActivity::truncateMiddle("  one\ntwo  ", 60), "one two");
    // Emoji sequences count as one character each and are never split.
    const std::string flags = repeated("🇫🇷", 70);
    const std::string cut = ToolActivity::truncateMiddle(flags, 60);
    // 35 flags, 3 characters of separator and 24 flags make 62. Each flag is two code points, so
    // cutting by code point could split one.
    EXPECT_EQ(graphemes::count(cut), 62u);
    EXPECT_EQ(cut, repeated("🇫🇷", 35) + " … " + repeated("🇫🇷", 24));
}

TEST(ToolActivity, UnescapedDropsOnlyPunctuationEscapes) {
    EXPECT_EQ(ToolActivity::unescaped("\\.env"), ".env");
    // An escaped backslash is used up as a pair and leaves one.
    EXPECT_EQ(ToolActivity::unescaped("a\\\\b"), "a\\b");
    // A backslash before a letter or digit stays, since dropping it would turn \d into a plain d.
    // One at the very end has nothing to escape and stays as well.
    EXPECT_EQ(ToolActivity::unescaped("\\d+\\w\\1"), "\\d+\\w\\1");
    EXPECT_EQ(ToolActivity::unescaped("end\\"), "end\\");
    EXPECT_EQ(ToolActivity::unescaped("\\(x\\)"), "(x)");
}

}  // namespace
}  // namespace brimlatch::testing
