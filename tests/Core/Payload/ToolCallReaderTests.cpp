/*
 * Checks how a tool's name and JSON input become a typed ToolDetail. The name picks the form and
 * the keys to look for; when a required value is missing or the name is unknown, the result is
 * Other, which keeps the name, a display name and the flattened parameters. Long commands, file
 * contents and plans are clipped by characters on the way in. The last test covers how a detail is
 * saved.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Core/Payload/ToolDetail.hpp"
#include "Core/Payload/ToolNaming.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;
using TD = ToolDetail;

ToolDetail parse(std::string_view name, const char* input) {
    return ToolDetail::parse(name, json::parse(input));
}

// as<T>() gives a pointer that is null when the detail holds another form, so testing the pointer
// tests the form.
bool isOther(const ToolDetail& detail) {
    return detail.as<TD::Other>() != nullptr;
}

// Added after the kept characters and not counted in the limit, so a clipped text is longer than
// its limit.
const std::string kTruncated = "\n… truncated";

// Several tools share a form but read different keys in a set order. For local_shell a "cmd" that
// is not a string is passed over and "command" is used, while exec_command takes "cmd" first and
// ignores run_in_background.
TEST(ToolCallReader, ReadsEachKnownTool) {
    struct Case {
        const char* name;
        const char* input;
        // Optional values of the wrong type count as absent, so the string "true" does not set the
        // background flag. MultiEdit skips the empty edit and the camel case one and keeps two of
        // four. A closing line feed starts no new line: "x\ny\n" has 2 lines, and missing content
        // has 0.
        ToolDetail expected;
    } cases[] = {
        {"Bash", R"({"command": "ls", "description": "List", "run_in_background": true})",
         TD::Bash{"ls", "List", true}},
        {"Bash", R"({"command": ""})", TD::Bash{"", std::nullopt, false}},
        {"Bash", R"({"command": "ls", "run_in_background": "true"})",
         TD::Bash{"ls", std::nullopt, false}},
        {"run_shell_command", R"({"command": "ls", "description": 4})",
         TD::Bash{"ls", std::nullopt, false}},
        {"exec_command", R"({"cmd": "a", "command": "b", "run_in_background": true})",
         TD::Bash{"a", std::nullopt, false}},
        {"local_shell", R"({"cmd": 1, "command": "b"})", TD::Bash{"b", std::nullopt, false}},
        {"Edit", R"({"file_path": "/a", "old_string": "x", "new_string": "y"})",
         TD::Edit{"/a", {EditHunk{"x", "y"}}}},
        {"edit", R"({"filePath": "/a", "oldString": "x", "newString": ""})",
         TD::Edit{"/a", {EditHunk{"x", ""}}}},
        {"MultiEdit",
         R"({"file_path": "/a", "edits": [{}, {"old_string": "1", "new_string": "2"},
             {"oldString": "3", "newString": "4"}, {"old_string": "5", "new_string": "6"}]})",
         TD::Edit{"/a", {EditHunk{"1", "2"}, EditHunk{"5", "6"}}}},
        {"Write", R"({"file_path": "/a"})", TD::Write{"/a", "", 0}},
        {"write_file", R"({"path": "/a", "content": "x\ny\n"})", TD::Write{"/a", "x\ny\n", 2}},
        {"NotebookEdit", R"({"notebook_path": "/n.ipynb", "new_source": "a", "content": "b"})",
         TD::Write{"/n.ipynb", "a", 1}},
        {"ExitPlanMode", R"({"plan": "# P"})", TD::Plan{"# P"}},
        {"Read", R"({"absolute_path": "/x", "path": "/y"})", TD::Read{"/x"}},
        {"list", R"({"path": "/y"})", TD::Read{"/y"}},
        {"Grep", R"({"pattern": "TODO", "path": "/src"})", TD::Search{"Search", "TODO", "/src"}},
        {"Glob", R"({"pattern": "*.cpp"})", TD::Search{"Find", "*.cpp", std::nullopt}},
        {"search_file_content", R"({"pattern": "x", "path": 3})",
         TD::Search{"Search", "x", std::nullopt}},
        {"WebFetch", R"({"prompt": "Summarise"})", TD::Web{"Fetch", "Summarise"}},
        {"webfetch", R"({"url": "https://a", "prompt": "p"})", TD::Web{"Fetch", "https://a"}},
        {"google_web_search", R"({"query": "cats"})", TD::Web{"Search the web for", "cats"}},
        {"Task", R"({"description": "Look"})", TD::Agent{"agent", "Look"}},
        {"Agent", R"({"description": "Look", "subagent_type": "Explore"})",
         TD::Agent{"Explore", "Look"}},
        {"subagent", R"({"description": "Look", "agent": "helper", "subagent_type": "x"})",
         TD::Agent{"helper", "Look"}},
        {"mcp__ccd_turn__wrap_up", R"({"recap": "Done"})",
         TD::NextStep{NextStepBox{"", "Done", std::nullopt, false, {}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.name, c.input), c.expected) << c.name << c.input;
}

TEST(ToolCallReader, QuestionsGoThroughTheInquiryReader) {
    auto detail = parse("AskUserQuestion",
                        R"({"questions": [{"question": "Which?", "options": [{"label": "A"}]}]})");
    // The pointer refers into detail, which therefore has to be a named variable that outlives it.
    const auto* question = detail.as<TD::Question>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->inquiry.questions.at(0).question, "Which?");
    // An empty question list leaves nothing to ask, so the call falls back to Other.
    EXPECT_TRUE(isOther(parse("AskUserQuestion", R"({"questions": []})")));
}

// Names match by exact case, so "BASH" is unknown. MultiEdit needs at least one complete edit and
// the key "file_path"; an edit that is not an object, such as 3, rejects the call even beside a
// complete one, whereas an incomplete object is just skipped.
TEST(ToolCallReader, FallsBackToOtherWhenARequiredValueIsMissing) {
    struct Case {
        const char* name;
        const char* input;
    } cases[] = {
        {"Bash", R"({"command": 42})"},
        {"BASH", R"({"command": "ls"})"},
        {"Edit", R"({"file_path": "/a", "old_string": "x"})"},
        {"MultiEdit", R"({"file_path": "/a", "edits": []})"},
        {"MultiEdit", R"({"file_path": "/a", "edits": [{"old_string": "x"}]})"},
        {"MultiEdit", R"({"filePath": "/a", "edits": [{"old_string": "x", "new_string": "y"}]})"},
        {"MultiEdit",
         R"({"file_path": "/a", "edits": [{"old_string": "x", "new_string": "y"}, 3]})"},
        {"Write", R"({"content": "x"})"},
        {"ExitPlanMode", R"({})"},
        {"Read", R"({"file": "/a"})"},
        {"Grep", R"({"path": "/a"})"},
        {"WebSearch", R"({"url": "x"})"},
        {"Task", R"({"subagent_type": "x"})"},
        {"mcp__ccd_turn__wrap_up", R"({"recap": "  "})"},
    };
    for (const auto& c : cases) {
        // Kept as JSON because the same value is flattened below to give the expected parameters.
        json input = json::parse(c.input);
        ToolDetail detail = ToolDetail::parse(c.name, input);
        const auto* fallback = detail.as<TD::Other>();
        // ASSERT leaves the test at once, which keeps the lines below from reading through a null
        // pointer.
        ASSERT_TRUE(fallback) << c.name << c.input;
        EXPECT_EQ(fallback->toolName, c.name);
        EXPECT_EQ(fallback->display, ToolNaming::display(c.name));
        EXPECT_EQ(fallback->parameters, ToolParameter::flatten(input));
    }
    // The display name is built from the parts between double underscores: "github" and
    // "create_issue" become "github · create issue", with single underscores turned into spaces.
    auto mcp = parse("mcp__github__create_issue", R"({"title": "Bug"})");
    EXPECT_EQ(mcp, (ToolDetail{TD::Other{"mcp__github__create_issue",
                                         "github · create issue",
                                         {ToolParameter{"title", "Bug"}}}}));
    // A non-object input reads as an empty one.
    EXPECT_EQ(ToolDetail::parse("Bash", json::array({1})),
              (ToolDetail{TD::Other{"Bash", "Bash", {}}}));
}

// The limits are 4000 characters for a command, 8000 for file content and 20000 for a plan. A text
// of exactly the limit is kept whole, and one character more brings the cut and the suffix.
TEST(ToolCallReader, ClipsLongTextsByCharacters) {
    std::string exact(4000, 'a');
    std::string over = exact + "b";
    auto keep = ToolDetail::parse("Bash", json{{"command", exact}});
    EXPECT_EQ(keep.as<TD::Bash>()->command, exact);
    auto cut = ToolDetail::parse("Bash", json{{"command", over}});
    EXPECT_EQ(cut.as<TD::Bash>()->command, exact + kTruncated);

    // 4001 characters of two bytes each: cut by characters, not bytes.
    std::string wide;
    for (int i = 0; i < 4001; ++i)
        wide += "é";
    auto cutWide = ToolDetail::parse("Bash", json{{"command", wide}});
    EXPECT_EQ(cutWide.as<TD::Bash>()->command, wide.substr(0, 8000) + kTruncated);

    std::string content;
    for (int i = 0; i < 900; ++i)
        content += "123456789\n";  // 9000 characters, 900 line feeds
    auto written = ToolDetail::parse("Write", json{{"file_path", "/a"}, {"content", content}});
    EXPECT_EQ(written.as<TD::Write>()->content, content.substr(0, 8000) + kTruncated);
    // Lines are counted before clipping: the 8000 kept characters hold just 800 lines of ten
    // characters, but the count reports all 900.
    EXPECT_EQ(written.as<TD::Write>()->lineCount, 900);

    std::string plan(20001, 'p');
    auto planned = ToolDetail::parse("ExitPlanMode", json{{"plan", plan}});
    EXPECT_EQ(planned.as<TD::Plan>()->markdown, std::string(20000, 'p') + kTruncated);

    // Paths and purposes are never clipped.
    std::string longPath = "/" + std::string(5000, 'd');
    EXPECT_EQ(ToolDetail::parse("Read", json{{"path", longPath}}).as<TD::Read>()->path, longPath);
}

// The outer key names the form, and a missing path is left out rather than written as null.
TEST(ToolCallReader, SearchWithoutPathIsSavedWithoutIt) {
    json saved = parse("Grep", R"({"pattern": "x"})");
    EXPECT_EQ(saved, json::parse(R"({"search": {"kind": "Search", "pattern": "x"}})"));
}

}  // namespace
}  // namespace brimlatch
