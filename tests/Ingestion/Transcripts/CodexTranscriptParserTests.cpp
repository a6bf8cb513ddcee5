/*
 * Checks how lines of a Codex rollout become transcript items and what they add up to. Two helpers
 * wrap a payload in the outer record that event and response lines share, and the remaining cases
 * spell out their own. The table test serializes one record at a time and compares the items in
 * order. The second test folds a seven-line rollout into a snapshot, where later records build on
 * or replace what earlier ones set.
 */
#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Ingestion/Transcripts/TranscriptFold.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Item = TranscriptItem;

// The outer type only names the kind of envelope, and the payload's own type decides what comes
// out. The two levels are not interchangeable: turn_context as the outer type sets the model, but
// the same type inside an event gives nothing.
json event(json payload) {
    return {{"timestamp", "2025-09-10T08:00:00.000Z"},
            {"type", "event_msg"},
            {"payload", std::move(payload)}};
}

// Messages in this envelope count only with the assistant role and an id. The timestamp is fixed
// because no expected item carries a time.
json responseItem(json payload) {
    return {{"timestamp", "2025-09-10T08:00:00.000Z"},
            {"type", "response_item"},
            {"payload", std::move(payload)}};
}

// A turn context states the whole setting, so a missing effort yields an Effort without a value.
// Applied thread settings are partial: a missing reasoning_effort leaves the effort alone, and
// only an explicit null clears it. A completed task reports its last message before TurnEnded and
// keeps its padding, as in " All set ", while a blank message leaves just TurnEnded.
TEST(CodexTranscript, RecordRules) {
    struct Case {
        std::string name;
        json record;
        // Items in the order the parser must give them; an empty list means the record is ignored.
        // For a message, the output_text parts are joined with a newline and the result is trimmed
        // at its ends: " a " and "b\n" become "a \nb", with the inner space kept. Completed items
        // need an id, and part types are matched by case: an agent message takes "Text" and skips
        // "text".
        TranscriptItems expected;
    };
    // Usage is the last call's total minus its reasoning tokens: 900 - 100 gives 800, and 900 -
    // 1000 stops at 0. INT64_MAX minus INT64_MIN does not fit in 64 bits and is held at INT64_MAX.
    // The running total is used only when last_token_usage is absent; a null there gives no item.
    // Function arguments are JSON inside a string, so text that does not parse leaves the tool's
    // name as its description.
    const std::vector<Case> cases{
        {"turn context",
         {{"type", "turn_context"}, {"payload", {{"model", "gpt-5-codex"}, {"cwd", "/w"}}}},
         {Item::Model{"gpt-5-codex"}, Item::Effort{std::nullopt}}},
        {"turn context effort",
         {{"type", "turn_context"}, {"payload", {{"model", "gpt-5"}, {"effort", "high"}}}},
         {Item::Model{"gpt-5"}, Item::Effort{"high"}}},
        {"turn context empty model",
         {{"type", "turn_context"}, {"payload", {{"model", ""}, {"effort", "high"}}}},
         {}},
        {"payload turn context", event({{"type", "turn_context"}, {"model", "gpt-5"}}), {}},
        {"flat agent message",
         {{"type", "agent_message"}, {"message", "Done."}},
         {Item::AssistantText{"Done."}}},
        {"task started",
         event({{"type", "task_started"}, {"model_context_window", 272000}}),
         {Item::TurnStarted{}, Item::ContextWindow{272000}}},
        {"task started bare", event({{"type", "task_started"}}), {Item::TurnStarted{}}},
        {"task complete",
         event({{"type", "task_complete"}, {"last_agent_message", " All set "}}),
         {Item::AssistantText{" All set "}, Item::TurnEnded{}}},
        {"task complete blank",
         event({{"type", "task_complete"}, {"last_agent_message", "   "}}),
         {Item::TurnEnded{}}},
        {"aborted",
         event({{"type", "turn_aborted"}, {"reason", "interrupted"}}),
         {Item::TurnAborted{}}},
        {"settings null effort",
         event({{"type", "thread_settings_applied"},
                {"thread_settings", {{"model", "o3"}, {"reasoning_effort", nullptr}}}}),
         {Item::Model{"o3"}, Item::Effort{std::nullopt}}},
        {"settings without effort",
         event({{"type", "thread_settings_applied"}, {"thread_settings", {{"model", "o3"}}}}),
         {Item::Model{"o3"}}},
        {"tokens",
         event({{"type", "token_count"},
                {"info",
                 {{"last_token_usage", {{"total_tokens", 900}, {"reasoning_output_tokens", 100}}},
                  {"model_context_window", 640}}}}),
         {Item::Usage{800, std::nullopt}, Item::ContextWindow{640}}},
        {"tokens never negative",
         event({{"type", "token_count"},
                {"info",
                 {{"last_token_usage",
                   {{"total_tokens", 900}, {"reasoning_output_tokens", 1000}}}}}}),
         {Item::Usage{0, std::nullopt}}},
        {"total usage",
         event(
             {{"type", "token_count"}, {"info", {{"total_token_usage", {{"total_tokens", 50}}}}}}),
         {Item::Usage{50, std::nullopt}}},
        {"null last usage",
         event({{"type", "token_count"},
                {"info",
                 {{"last_token_usage", nullptr}, {"total_token_usage", {{"total_tokens", 50}}}}}}),
         {}},
        {"huge tokens",
         event({{"type", "token_count"},
                {"info",
                 {{"last_token_usage",
                   {{"total_tokens", INT64_MAX}, {"reasoning_output_tokens", INT64_MIN}}}}}}),
         {Item::Usage{INT64_MAX, std::nullopt}}},
        {"agent message",
         event({{"type", "agent_message"}, {"message", "Looking"}}),
         {Item::AssistantText{"Looking"}}},
        {"user message",
         event({{"type", "user_message"}, {"message", "run tests"}}),
         {Item::UserPrompt{"run tests"}}},
        {"blank user message", event({{"type", "user_message"}, {"message", "\n"}}), {}},
        {"assistant output",
         responseItem({{"type", "message"},
                       {"role", "assistant"},
                       {"id", "msg_1"},
                       {"content",
                        {{{"type", "output_text"}, {"text", " a "}},
                         {{"type", "reasoning"}, {"text", "no"}},
                         {{"type", "output_text"}, {"text", "b\n"}}}}}),
         {Item::AssistantMessage{"msg_1", "a \nb"}}},
        {"user role message",
         responseItem({{"type", "message"},
                       {"role", "user"},
                       {"id", "m"},
                       {"content", {{{"type", "output_text"}, {"text", "x"}}}}}),
         {}},
        {"message without id",
         responseItem({{"type", "message"},
                       {"role", "assistant"},
                       {"content", {{{"type", "output_text"}, {"text", "x"}}}}}),
         {}},
        {"empty message",
         responseItem({{"type", "message"},
                       {"role", "assistant"},
                       {"id", "m"},
                       {"content", {{{"type", "input_text"}, {"text", "x"}}}}}),
         {}},
        {"function call",
         responseItem({{"type", "function_call"},
                       {"name", "exec_command"},
                       {"arguments", R"({"cmd":"cargo test"})"},
                       {"call_id", "c1"}}),
         {Item::AssistantToolUse{"exec_command", "Running cargo test"}}},
        {"bad arguments",
         responseItem(
             {{"type", "function_call"}, {"name", "exec_command"}, {"arguments", "{oops"}}),
         {Item::AssistantToolUse{"exec_command", "exec_command"}}},
        {"custom tool",
         responseItem(
             {{"type", "custom_tool_call"}, {"name", "apply_patch"}, {"input", "*** Begin Patch"}}),
         {Item::AssistantToolUse{"apply_patch", "apply_patch"}}},
        {"agent item",
         event({{"type", "item_completed"},
                {"item",
                 {{"id", "i1"},
                  {"type", "AgentMessage"},
                  {"content",
                   {{{"type", "Text"}, {"text", "Hi"}}, {{"type", "text"}, {"text", "no"}}}}}}}),
         {Item::AssistantMessage{"i1", "Hi"}}},
        {"user item",
         event({{"type", "item_completed"},
                {"item",
                 {{"id", "i2"},
                  {"type", "UserMessage"},
                  {"content", {{{"type", "text"}, {"text", "Go"}}}}}}}),
         {Item::UserMessage{"i2", "Go"}}},
        {"item without id",
         event({{"type", "item_completed"},
                {"item",
                 {{"type", "AgentMessage"}, {"content", {{{"type", "Text"}, {"text", "Hi"}}}}}}}),
         {}},
        {"failed change",
         event({{"type", "item_completed"},
                {"item",
                 {{"id", "f"},
                  {"type", "FileChange"},
                  {"status", "failed"},
                  {"changes", {{"a.txt", {{"type", "add"}, {"content", "x"}}}}}}}}),
         {}},
        {"changes in path order",
         event({{"type", "item_completed"},
                {"item",
                 {{"id", "f"},
                  {"type", "FileChange"},
                  {"status", "completed"},
                  {"changes",
                   {{"b.txt", {{"type", "add"}, {"content", "x\ny\n"}}},
                    {"a.txt",
                     {{"type", "update"}, {"unified_diff", "@@ -1 +1,2 @@\n-old\n+new\n+more\n"}}},
                    {"c.txt", {{"type", "delete"}, {"content", "x"}}}}}}}}),
         {Item::FileChanged{FileChange{"a.txt", 2, 1}},
          Item::FileChanged{FileChange{"b.txt", 2, 0}},
          Item::FileChanged{FileChange{"c.txt", 0, 1}}}},
        {"change not an object",
         event({{"type", "item_completed"},
                {"item",
                 {{"id", "f"},
                  {"type", "FileChange"},
                  {"changes", {{"a.txt", {{"type", "add"}}}, {"b.txt", 3}}}}}}),
         {}},
        {"unknown", event({{"type", "exec_command_begin"}}), {}},
    };
    // Added and removed lines of a file change depend on its type. An update counts the diff's
    // lines but not its @@ header, so -old, +new and +more make 2 added and 1 removed. An added
    // "x\ny\n" is 2 lines, and a deleted "x" is 1 even without a newline. A failed status or an
    // entry that is not an object leaves the whole item without output.
    for (const Case& c : cases) {
        // nlohmann::json keeps object keys sorted, so the order of keys in the table does not
        // reach the parser: b.txt is listed first but is written after a.txt.
        EXPECT_EQ(CodexTranscriptParser::parse(c.record.dump()), c.expected) << c.name;
    }
    EXPECT_TRUE(CodexTranscriptParser::parse("").empty());
    // Valid JSON, but a bare string instead of an object.
    EXPECT_TRUE(CodexTranscriptParser::parse("\"text\"").empty());
}

TEST(CodexTranscript, RolloutFoldsIntoASnapshot) {
    // Raw literals hold one record each, and the newlines between them are ordinary literals. The
    // last record ends with one too, so the fold is given only complete lines.
    const std::string rollout =
        R"({"timestamp":"2025-09-10T08:00:00.000Z","type":"session_meta","payload":{"id":"0199","cwd":"/w","cli_version":"0.40.0"}})"
        "\n"
        R"({"timestamp":"2025-09-10T08:00:01.000Z","type":"turn_context","payload":{"cwd":"/w","model":"gpt-5-codex","effort":"medium"}})"
        "\n"
        R"({"timestamp":"2025-09-10T08:00:01.100Z","type":"event_msg","payload":{"type":"task_started","model_context_window":272000}})"
        "\n"
        R"({"timestamp":"2025-09-10T08:00:01.200Z","type":"event_msg","payload":{"type":"user_message","message":"add a test","kind":"plain"}})"
        "\n"
        R"({"timestamp":"2025-09-10T08:00:03.000Z","type":"response_item","payload":{"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"ls\"]}","call_id":"call_1"}})"
        "\n"
        R"({"timestamp":"2025-09-10T08:00:04.000Z","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"total_tokens":9000},"last_token_usage":{"input_tokens":5000,"total_tokens":5200,"reasoning_output_tokens":64},"model_context_window":272000}}})"
        "\n"
        R"({"timestamp":"2025-09-10T08:00:09.000Z","type":"event_msg","payload":{"type":"task_complete","last_agent_message":"Added the test."}})"
        "\n";
    TranscriptFold fold(CodexTranscriptParser::parse);
    fold.consume(rollout);
    // Refers into the fold, so it shows the state after consume and is valid only as long as the
    // fold lives.
    const TranscriptSnapshot& s = fold.snapshot;
    EXPECT_EQ(s.contextModel, "gpt-5-codex");
    EXPECT_EQ(s.contextEffort, "medium");
    // Both task_started and token_count report this window, so the second report must leave the
    // value as it was.
    EXPECT_EQ(s.contextLimit, 272000);
    // 5200 total tokens of the last call minus 64 for reasoning; the running total of 9000 plays
    // no part.
    EXPECT_EQ(s.contextTokens, 5136);
    EXPECT_EQ(s.lastPrompt, "add a test");
    EXPECT_EQ(s.lastToolActivity, "shell");  // a command given as a list is not a text
    // The rollout has no separate agent message, so this text comes from the completed task's own
    // record.
    EXPECT_EQ(s.lastAssistantText, "Added the test.");
    // The turn was opened by task_started, and task_complete closes it as the last record.
    EXPECT_EQ(s.turnPhase, TurnPhase{TurnPhase::Ended{}});
}

}  // namespace
}  // namespace brimlatch::testing
