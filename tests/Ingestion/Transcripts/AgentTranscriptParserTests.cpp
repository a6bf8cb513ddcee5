/*
 * Checks what the Cursor, Gemini, Qwen and Aider parsers make of single transcript lines. The JSON
 * formats are tested from tables: a record is serialized, parsed, and the resulting items are
 * compared with the expected list, order included. Aider's history is plain text, so its lines are
 * given as they are. One test sends Gemini records through a TranscriptFold to show that repeats
 * count once, and the last one feeds malformed lines to the JSON parsers.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptFold.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Item = TranscriptItem;

struct Case {
    std::string name;
    // In a braced list, nlohmann::json builds an object when every element is a pair starting with
    // a string, and an array otherwise. So {{"text", "a"}} is one object, while a list of two such
    // objects is an array; a dropped brace level silently changes the record.
    json record;
    TranscriptItems expected;
};

// Blank text is dropped, but other text keeps its padding, so " Reading it " comes out unchanged.
// A tool call without input is described by its name alone, whereas Shell with the command make
// becomes "Running make". Two results in one record give a single ToolResult. User text, other
// roles and elements that are not objects give nothing.
TEST(CursorTranscript, RecordRules) {
    const std::vector<Case> cases{
        {"assistant",
         {{"role", "assistant"},
          {"message",
           {{"content",
             {{{"type", "text"}, {"text", "  "}},
              {{"type", "text"}, {"text", " Reading it "}},
              {{"type", "tool_use"}, {"name", "Read"}}}}}}},
         {Item::AssistantText{" Reading it "}, Item::AssistantToolUse{"Read", "Read"}}},
        {"tool input",
         {{"role", "assistant"},
          {"message",
           {{"content",
             {{{"type", "tool_use"}, {"name", "Shell"}, {"input", {{"command", "make"}}}}}}}}},
         {Item::AssistantToolUse{"Shell", "Running make"}}},
        {"two results",
         {{"role", "user"},
          {"message", {{"content", {{{"type", "tool_result"}}, {{"type", "tool_result"}}}}}}},
         {Item::ToolResult{}}},
        {"user text",
         {{"role", "user"}, {"message", {{"content", {{{"type", "text"}, {"text", "hi"}}}}}}},
         {}},
        {"non-object element", {{"role", "assistant"}, {"message", {{"content", {1}}}}}, {}},
        {"empty content", {{"role", "assistant"}, {"message", {{"content", json::array()}}}}, {}},
        {"other role",
         {{"role", "system"}, {"message", {{"content", {{{"type", "text"}, {"text", "x"}}}}}}},
         {}},
    };
    for (const Case& c : cases) {
        // dump() without an indent writes a single line and escapes newlines inside strings, which
        // is the form a line parser expects.
        EXPECT_EQ(CursorTranscriptParser::parse(c.record.dump()), c.expected) << c.name;
    }
}

// A summary with text in it yields only the trimmed title, even if the record also has content; a
// blank one is passed over and the message is read. With an id, the parts that are not blank are
// joined by newlines into one message, "a\nb", and tool calls get once keys: m1/c9 from the call's
// own id, or m1/1 from its zero-based position. Without an id, each part is a text of its own, and
// a call that has no name is skipped.
TEST(GeminiTranscript, RecordRules) {
    // An input count that is present decides the usage: 0 gives no item even though the total says
    // 50, and the total is used only when input is absent. For a function response the key's
    // presence is enough, so a null value still gives a ToolResult.
    const std::vector<Case> cases{
        {"blank set summary reads on",
         {{"$set", {{"summary", "   "}}}, {"type", "gemini"}, {"content", "hello"}},
         {Item::AssistantText{"hello"}}},
        {"header title",
         {{"sessionId", "s1"}, {"summary", "  Fix CI  "}, {"type", "gemini"}, {"content", "x"}},
         {Item::Title{"Fix CI"}}},
        {"set title", {{"$set", {{"summary", "Named"}}}}, {Item::Title{"Named"}}},
        {"identified message",
         {{"id", "m1"},
          {"type", "gemini"},
          {"content", {{{"text", "a"}}, {{"text", "  "}}, {{"text", "b"}}}},
          {"toolCalls",
           {{{"id", "c9"}, {"name", "read_file"}, {"args", {{"absolute_path", "/x/y.go"}}}},
            {{"name", "run_shell_command"}, {"args", {{"command", "go test"}}}}}}},
         {Item::AssistantMessage{"m1", "a\nb"},
          Item::once("m1/c9", Item::AssistantToolUse{"read_file", "Read y.go"}),
          Item::once("m1/1", Item::AssistantToolUse{"run_shell_command", "Running go test"})}},
        {"unidentified message",
         {{"type", "gemini"},
          {"content", {{{"text", "a"}}, {{"text", "b"}}}},
          {"toolCalls", {{{"name", "glob"}}, {{"id", "x"}}}}},
         {Item::AssistantText{"a"}, Item::AssistantText{"b"},
          Item::AssistantToolUse{"glob", "glob"}}},
        {"padded string",
         {{"type", "gemini"}, {"content", "  padded  "}},
         {Item::AssistantText{"padded"}}},
        {"zero input tokens", {{"type", "gemini"}, {"tokens", {{"input", 0}, {"total", 50}}}}, {}},
        {"total tokens",
         {{"type", "gemini"}, {"model", "gemini-2.5-pro"}, {"tokens", {{"total", 50}}}},
         {Item::Usage{50, "gemini-2.5-pro"}}},
        {"function response",
         {{"id", "u2"}, {"type", "user"}, {"content", {{{"functionResponse", {{"name", "x"}}}}}}},
         {Item::once("u2/result", Item::ToolResult{})}},
        {"anonymous function response",
         {{"id", ""}, {"type", "user"}, {"content", {{{"functionResponse", nullptr}}}}},
         {Item::ToolResult{}}},
        {"user text", {{"id", "u3"}, {"type", "user"}, {"content", "do it"}}, {}},
        {"other type", {{"type", "info"}, {"content", "x"}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GeminiTranscriptParser::parse(c.record.dump()), c.expected) << c.name;
    }
}

TEST(GeminiTranscript, RepeatedRecordsCountOnce) {
    const std::string record =
        R"({"id":"m1","type":"gemini","content":"Working","toolCalls":[{"id":"c1","name":"run_shell_command","args":{"command":"ls"}}]})";
    TranscriptFold fold(GeminiTranscriptParser::parse);
    // Both the message and the function response appear twice with the same id. The ids let the
    // fold recognize the repeats, so two copies of m1 count as one text and two of r1 as one
    // result.
    fold.consume(record + "\n" + record + "\n" +
                 R"({"id":"r1","type":"user","content":[{"functionResponse":{}}]})" + "\n" +
                 R"({"id":"r1","type":"user","content":[{"functionResponse":{}}]})" + "\n");
    EXPECT_EQ(fold.snapshot.assistantTextCount, 1);
    EXPECT_EQ(fold.snapshot.toolResultCount, 1);
    EXPECT_EQ(fold.snapshot.lastToolActivity, "Running ls");
}

// Within a part, text that is not blank wins over a function call: " " lets read_file through,
// while "Done" hides write_file. A prompt count of 30 beats a total of 40, and a prompt count of 0
// gives no usage instead of falling back to the total. A window size of 0 is ignored. Titles lose
// their outer spaces but keep the double space inside.
TEST(QwenTranscript, RecordRules) {
    const std::vector<Case> cases{
        {"parts",
         {{"type", "assistant"},
          {"message",
           {{"parts",
             {{{"text", " "},
               {"functionCall", {{"name", "read_file"}, {"args", {{"absolute_path", "/a/b.ts"}}}}}},
              {{"text", "Done"}, {"functionCall", {{"name", "write_file"}}}}}}}}},
         {Item::AssistantToolUse{"read_file", "Read b.ts"}, Item::AssistantText{"Done"}}},
        {"usage only",
         {{"type", "assistant"},
          {"usageMetadata", {{"totalTokenCount", 12}}},
          {"contextWindowSize", 0}},
         {Item::Usage{12, std::nullopt}}},
        {"prompt tokens win",
         {{"type", "assistant"},
          {"model", "qwen3-coder"},
          {"usageMetadata", {{"promptTokenCount", 30}, {"totalTokenCount", 40}}},
          {"contextWindowSize", 131072}},
         {Item::Usage{30, "qwen3-coder"}, Item::ContextWindow{131072}}},
        {"zero prompt tokens",
         {{"type", "assistant"},
          {"usageMetadata", {{"promptTokenCount", 0}, {"totalTokenCount", 40}}}},
         {}},
        {"tool result", {{"type", "tool_result"}}, {Item::ToolResult{}}},
        {"custom title",
         {{"type", "system"},
          {"subtype", "custom_title"},
          {"systemPayload", {{"customTitle", "  My  session "}}}},
         {Item::Title{"My  session"}}},
        {"other system",
         {{"type", "system"},
          {"subtype", "compression"},
          {"systemPayload", {{"customTitle", "x"}}}},
         {}},
        {"user", {{"type", "user"}, {"message", {{"parts", {{{"text", "hi"}}}}}}}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QwenTranscriptParser::parse(c.record.dump()), c.expected) << c.name;
    }
}

// Four hashes mark the user's prompt, while a single hash and a rule give nothing. Of the two
// quoted lines, the applied edit becomes a tool use and the token report is dropped. Remaining
// text is trimmed and taken as the assistant's. The byte c3 opens a two-byte UTF-8 sequence that
// the following space cannot complete, so it alone becomes the replacement character and the space
// survives.
TEST(AiderHistory, LineRules) {
    struct Line {
        std::string line;
        TranscriptItems expected;
    };
    const std::vector<Line> lines{
        {"#### add a --verbose flag", {Item::UserPrompt{"add a --verbose flag"}}},
        {"####    ", {}},
        {"> Tokens: 4.2k sent, 310 received.", {}},
        {"> Applied edit to cli.py", {Item::AssistantToolUse{"aider", "Applied edit to cli.py"}}},
        {"# aider chat started at 2025-06-01 10:00:00", {}},
        {"---", {}},
        {"   Sure, here is the change.  ", {Item::AssistantText{"Sure, here is the change."}}},
        {"", {}},
        {"\t ", {}},
        {"caf\xc3 ok", {Item::AssistantText{"caf\xef\xbf\xbd ok"}}},
    };
    for (const Line& l : lines) {
        EXPECT_EQ(AiderTranscriptParser::parse(l.line), l.expected) << l.line;
    }
}

TEST(AgentTranscripts, UnreadableLinesGiveNothing) {
    using Parse = TranscriptItems (*)(std::string_view);
    // Aider's parser is left out because plain text is valid there: a lone brace would count as
    // assistant text.
    const std::vector<Parse> parsers{CursorTranscriptParser::parse, GeminiTranscriptParser::parse,
                                     QwenTranscriptParser::parse};
    // Covers broken JSON, valid JSON that is not an object, and finally an object with familiar
    // keys whose values have the wrong types. An exception from a parser would fail the test as
    // well.
    const std::vector<std::string> lines{"",
                                         "{",
                                         "[]",
                                         "null",
                                         "42",
                                         std::string(5000, '{'),
                                         R"({"role":7,"type":[],"message":"x","content":{}})"};
    for (Parse parse : parsers) {
        for (const std::string& line : lines) {
            // Cuts the 5000-brace line down to something readable in a failure message.
            EXPECT_TRUE(parse(line).empty()) << line.substr(0, 40);
        }
    }
}

}  // namespace
}  // namespace brimlatch::testing
