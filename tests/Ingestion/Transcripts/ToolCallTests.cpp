/*
 * Pins how a tool name and its JSON input turn into a ToolCall: the kind, the short target for
 * display beside the fuller fullTarget, and the line counts of edits and writes. The cases build a
 * call through ToolCall::make and read its public fields, so they double as a table of tool
 * families. The other tests cover the helpers around it: oneLine, the raw names of kinds, the verb
 * phrases, and the clipping in ConversationLimits.
 */
#include "Ingestion/Transcripts/ToolCall.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Ingestion/Transcripts/ConversationLimits.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Kind = ToolCall::Kind;

TEST(ToolCallMake, ShellCommandsShowTheirFirstLine) {
    // The leading line feed and the padding make the three results differ: target is the first
    // non-empty line, trimmed, while fullTarget and the Command detail keep the text byte for
    // byte.
    const std::string command = "\n  ls -la  \necho done";
    const ToolCall call =
        ToolCall::make("Bash", {{"command", command}, {"description", "List"}}, "t1");
    EXPECT_EQ(call.kind, Kind::run);
    EXPECT_EQ(call.target, "ls -la");
    EXPECT_EQ(call.fullTarget, command);
    EXPECT_EQ(call.purpose, "List");
    EXPECT_EQ(call.id, "t1");
    EXPECT_EQ(call.name, "Bash");
    ASSERT_TRUE(call.detail);
    EXPECT_EQ(std::get<ToolCall::Detail::Command>(call.detail->value).text, command);
    EXPECT_FALSE(call.added);
}

TEST(ToolCallMake, EditsAndWritesCountTheirLines) {
    const ToolCall edit = ToolCall::make(
        "Edit", {{"file_path", "/p/main.cpp"}, {"old_string", "a\nb"}, {"new_string", "a\nc"}},
        std::nullopt);
    EXPECT_EQ(edit.kind, Kind::edit);
    EXPECT_EQ(edit.target, "main.cpp");
    EXPECT_EQ(edit.fullTarget, "/p/main.cpp");
    // Lines common to both strings are not counted: "a\nb" to "a\nc" shares the line a, so one
    // line is added and one removed.
    EXPECT_EQ(edit.added, 1);
    EXPECT_EQ(edit.removed, 1);

    const ToolCall write =
        ToolCall::make("Write", {{"file_path", "/p/new.txt"}, {"content", ""}}, std::nullopt);
    EXPECT_EQ(write.kind, Kind::write);
    EXPECT_EQ(write.added, 0);
    EXPECT_EQ(write.removed, 0);

    const ToolCall three = ToolCall::make(
        "Write", {{"file_path", "/p/new.txt"}, {"content", "1\n2\n3"}}, std::nullopt);
    // The last line counts without a closing line feed, so "1\n2\n3" is three lines, while empty
    // content above is none.
    EXPECT_EQ(three.added, 3);
}

TEST(ToolCallMake, PlanToolsAlwaysReadAsPlanUpdates) {
    const ToolCall unusable = ToolCall::make("TodoWrite", {{"todos", "nope"}}, "c");
    EXPECT_EQ(unusable.kind, Kind::plan);
    EXPECT_EQ(unusable.target, "Updated the plan");

    const ToolCall todos = ToolCall::make(
        "TodoWrite", {{"todos", {{{"content", "Build"}, {"status", "pending"}}}}}, "c");
    EXPECT_EQ(todos.kind, Kind::plan);
    EXPECT_TRUE(todos.planUpdate);
}

TEST(ToolCallMake, OtherFamilies) {
    EXPECT_EQ(ToolCall::make("Glob", {{"pattern", "*.h"}}, std::nullopt).kind, Kind::list);
    const ToolCall grep =
        ToolCall::make("Grep", {{"pattern", "a\\.b"}, {"path", "src"}}, std::nullopt);
    EXPECT_EQ(grep.kind, Kind::search);
    // The target drops the regex escape to read better. The exact pattern survives in fullTarget,
    // followed by the searched path.
    EXPECT_EQ(grep.target, "a.b");
    EXPECT_EQ(grep.fullTarget, "a\\.b in src");

    const ToolCall query = ToolCall::make("WebSearch", {{"query", "cmake presets"}}, std::nullopt);
    EXPECT_EQ(query.kind, Kind::web);
    EXPECT_EQ(query.target, "cmake presets");
    EXPECT_EQ(query.fullTarget, "cmake presets");

    const ToolCall fetch =
        ToolCall::make("WebFetch", {{"url", "https://a.example/x"}}, std::nullopt);
    EXPECT_EQ(fetch.target, "a.example");

    const ToolCall mcp = ToolCall::make("mcp__srv__do_it", json::object(), std::nullopt);
    EXPECT_EQ(mcp.kind, Kind::mcp);
    // Double underscores part server from tool, and single ones inside the tool name become
    // spaces.
    EXPECT_EQ(mcp.target, "srv · do it");
    EXPECT_FALSE(mcp.detail);

    EXPECT_EQ(ToolCall::make("Frobnicate", json::object(), std::nullopt).kind, Kind::other);
}

TEST(ToolCallOneLine, SkipsBlankLines) {
    // With no non-empty line to pick, the input comes back unchanged.
    EXPECT_EQ(ToolCall::oneLine("\n\n"), "\n\n");
    EXPECT_EQ(ToolCall::oneLine("  word \t"), "word");
    // A line of spaces is not empty, so it is picked and trims to nothing; x is not reached.
    EXPECT_EQ(ToolCall::oneLine("\n   \nx"), "");
    EXPECT_EQ(ToolCall::oneLine(""), "");
}

TEST(ToolCallKind, RawValuesAreExact) {
    EXPECT_EQ(ToolCall::kindFromRawValue("read"), Kind::read);
    EXPECT_FALSE(ToolCall::kindFromRawValue("Read"));
    EXPECT_EQ(ToolCall::rawValue(Kind::other), "other");
}

TEST(ToolCallVerb, RunningAndFinishedPhrases) {
    struct Case {
        Kind kind;
        const char* running;
        const char* finished;
    };
    const Case cases[] = {
        {Kind::read, "Reading", "Read"},
        {Kind::search, "Searching", "Searched"},
        {Kind::list, "Listing", "Listed"},
        {Kind::edit, "Editing", "Edited"},
        {Kind::write, "Writing", "Wrote"},
        {Kind::run, "Running", "Ran"},
        {Kind::web, "Fetching", "Fetched"},
        {Kind::helper, "Asking a helper", "Asked a helper"},
        {Kind::plan, "Updating the plan", "Updated the plan"},
        {Kind::ask, "Asking", "Asked"},
        {Kind::mcp, "Using", "Used"},
        {Kind::image, "Viewing", "Viewed"},
        {Kind::other, "Using", "Used"},
    };
    for (const Case& c : cases) {
        ToolCall call;
        call.kind = c.kind;
        EXPECT_EQ(call.verb(false), c.running) << ToolCall::rawValue(c.kind);
        EXPECT_EQ(call.verb(true), c.finished) << ToolCall::rawValue(c.kind);
    }
}

TEST(ConversationLimits, ClipsAtCharacterBoundaries) {
    const std::string exact(65'536, 'a');
    EXPECT_EQ(ConversationLimits::clip(exact, 65'536), exact);
    // The limit counts the bytes kept before the ellipsis, so a clipped result is longer than the
    // limit.
    EXPECT_EQ(ConversationLimits::clip(exact + "b", 65'536), exact + "…");
    EXPECT_EQ(ConversationLimits::clip("abc", 0), "…");
    // "é" takes two bytes: a limit inside it drops it whole.
    EXPECT_EQ(ConversationLimits::clip("aé", 2), "a…");
    // A flag is one character of eight bytes.
    EXPECT_EQ(ConversationLimits::clip("x🇫🇷y", 6), "x…");
}

}  // namespace
}  // namespace brimlatch::testing
