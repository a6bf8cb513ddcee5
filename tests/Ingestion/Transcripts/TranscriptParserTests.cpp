/*
 * Checks how one transcript line becomes a list of TranscriptItem values. Small helpers build a
 * plain assistant or user record, lay extra fields over it and dump it to text, so the record
 * cases pass through the parser as a written line would. Expected lists are compared whole, which
 * makes a surplus item or a changed order fail as well. Side records, injected text and malformed
 * input have to yield nothing. The closing tests cover the row date format and items wrapped by
 * once.
 */
#include "Ingestion/Transcripts/TranscriptParser.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Item = TranscriptItem;

const std::string stamp = "2025-06-01T10:00:00.250Z";
// The same instant as stamp. A quarter of a second is exact in binary, so the dates can be
// compared without a tolerance.
const Date stampDate = Date::fromUnixSeconds(1748772000.25);

// Builds a complete assistant record and lays extra over it. Message fields are merged one by one,
// so a case can add usage or swap the model and still keep the id, role and content; other keys
// replace the value as a whole.
json assistant(json content, json extra = json::object()) {
    json record{{"type", "assistant"},
                {"uuid", "a-1"},
                {"sessionId", "0a1b"},
                {"message",
                 {{"id", "msg_01"},
                  {"role", "assistant"},
                  {"model", "claude-opus-4-7"},
                  {"content", std::move(content)}}}};
    for (auto& [key, value] : extra.items()) {
        if (key == "message") {
            for (auto& [mk, mv] : value.items()) {
                record["message"][mk] = mv;
            }
        } else {
            record[key] = value;
        }
    }
    return record;
}

// Unlike assistant(), this does not merge: a "message" key in extra would replace the content
// given here.
json user(json content, json extra = json::object()) {
    json record{{"type", "user"},
                {"uuid", "u-1"},
                {"message", {{"role", "user"}, {"content", std::move(content)}}}};
    for (auto& [key, value] : extra.items()) {
        record[key] = value;
    }
    return record;
}

TranscriptItems parse(const json& record) {
    return TranscriptParser::parse(record.dump());
}

TEST(ClaudeTranscript, AssistantRecordGivesTextToolsUsageEffortAndEnd) {
    // Three of the blocks are there to be ignored: the thinking, the text of blanks, and the tool
    // use that has no name. The two effort fields disagree so that the test shows which one wins.
    const json record = assistant(
        {{{"type", "thinking"}, {"thinking", "hmm"}},
         {{"type", "text"}, {"text", "   "}},
         {{"type", "text"}, {"text", " I will edit it. "}},
         {{"type", "tool_use"},
          {"id", "toolu_1"},
          {"name", "Edit"},
          {"input", {{"file_path", "/w/a.cpp"}, {"old_string", "x"}, {"new_string", "y\nz"}}}},
         {{"type", "tool_use"}, {"id", "toolu_2"}, {"input", json::object()}}},
        {{"version", "2.1.3"},
         {"entrypoint", "cli"},
         {"timestamp", stamp},
         {"effort", "high"},
         {"perTurnEffort", "low"},
         {"message",
          {{"stop_reason", "end_turn"},
           {"usage",
            {{"input_tokens", 10},
             {"cache_read_input_tokens", 1000},
             {"cache_creation_input_tokens", 200},
             {"cache_creation",
              {{"ephemeral_5m_input_tokens", 0}, {"ephemeral_1h_input_tokens", 200}}}}}}}});
    // Content blocks come first in their own order, then the facts about the record, with the row
    // stamp last. That place matters to the snapshot, which dates a cache request by the row
    // stamped before it. Usage adds up 10 + 1000 + 200 = 1210. The cache request lists the
    // five-minute write, 0, ahead of the one-hour write, 200. Kept text is not trimmed, and
    // replacing "x" with "y\nz" counts as two lines added and one removed.
    const TranscriptItems expected{
        Item::AssistantText{" I will edit it. "},
        Item::AssistantToolUse{"Edit", "Edit a.cpp"},
        Item::FileChanged{FileChange{"/w/a.cpp", 2, 1}},
        Item::Usage{1210, "claude-opus-4-7"},
        Item::CacheRequest{"msg_01", 0, 200, 1210},
        Item::Effort{"high"},
        Item::TurnEnded{},
        Item::Harness{"2.1.3", "cli"},
        Item::RowStamp{stampDate},
    };
    EXPECT_EQ(parse(record), expected);
}

TEST(ClaudeTranscript, PlanToolsGivePlanUpdates) {
    const json record = assistant({{{"type", "tool_use"},
                                    {"id", "toolu_9"},
                                    {"name", "TaskCreate"},
                                    {"input", {{"subject", "Write tests"}}}}});
    const TranscriptItems items = parse(record);
    // Stops the test here if the count is off, since the lines below index into the list.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], Item(Item::AssistantToolUse{"TaskCreate", "Updating tasks"}));
    ASSERT_TRUE(items[1].as<Item::PlanUpdate>());
    // The update carries the tool use id. A later result reports the task's number under such an
    // id, as a case in RecordRules shows, so the two can be matched.
    EXPECT_EQ(items[1].as<Item::PlanUpdate>()->update,
              (TaskPlan::Update{TaskPlan::Update::TaskCreate{"toolu_9", "Write tests"}}));
}

// Sidechain, summary and system records give nothing at all, not even their version or timestamp.
// A title record gives its title untrimmed, unless it is blank, and no harness item. An API error
// becomes TurnFailed and hides the usage; its text blocks are joined with a line feed and the tool
// use between them is skipped. Assistant content that is a plain string gives nothing, even beside
// a stop reason and usage.
TEST(ClaudeTranscript, RecordRules) {
    // The name is printed when a row fails, as the rows share one expectation.
    struct Case {
        std::string name;
        json record;
        TranscriptItems expected;
    };
    // A prompt has to come from the user. Meta text, compaction summaries and unknown origins are
    // refused, and a plugin counts only with asUser set. An explicit human origin outranks a
    // promptSource of "system", which is refused when it stands alone. Text ahead of a reminder is
    // kept and trimmed. A slash command joins its name and arguments, giving "/model opus", with
    // no trailing space when the arguments are empty. An interruption notice becomes TurnAborted
    // in place of a prompt.
    const std::vector<Case> cases{
        {"sidechain",
         assistant({{{"type", "text"}, {"text", "hi"}}},
                   {{"isSidechain", true}, {"version", "1"}, {"timestamp", stamp}}),
         {}},
        {"summary",
         {{"type", "summary"}, {"summary", "x"}, {"version", "1"}, {"timestamp", stamp}},
         {}},
        {"system", {{"type", "system"}, {"message", {{"content", "x"}}}, {"version", "1"}}, {}},
        {"ai title",
         {{"type", "ai-title"}, {"aiTitle", " Fix the build "}, {"version", "1"}},
         {Item::Title{" Fix the build "}}},
        {"blank custom title", {{"type", "custom-title"}, {"customTitle", "  "}}, {}},
        {"interrupted",
         user(" [Request interrupted by user for tool use] ",
              {{"version", "1"}, {"timestamp", stamp}}),
         {Item::TurnAborted{}, Item::Harness{"1", std::nullopt}, Item::RowStamp{stampDate}}},
        {"api error",
         assistant(nullptr, {{"isApiErrorMessage", true},
                             {"error", "rate_limit"},
                             {"version", "1"},
                             {"timestamp", "2025-06-01T10:00:00Z"},
                             {"message", {{"usage", {{"input_tokens", 5}}}}}}),
         {Item::TurnFailed{"rate_limit", std::nullopt}, Item::Harness{"1", std::nullopt},
          Item::RowStamp{Date::fromUnixSeconds(1748772000)}}},
        {"api error text",
         assistant({{{"type", "text"}, {"text", "Overloaded"}},
                    {{"type", "tool_use"}, {"name", "Bash"}},
                    {{"type", "text"}, {"text", "retry"}}},
                   {{"isApiErrorMessage", true}}),
         {Item::TurnFailed{std::nullopt, "Overloaded\nretry"}}},
        {"string content",
         assistant("plain",
                   {{"message", {{"stop_reason", "end_turn"}, {"usage", {{"input_tokens", 5}}}}}}),
         {}},
        {"zero usage",
         assistant(json::array(), {{"message", {{"usage", {{"input_tokens", 0}}}}}}),
         {}},
        {"usage without creation",
         assistant(json::array(), {{"message", {{"usage", {{"input_tokens", 7}}}}}}),
         {Item::Usage{7, "claude-opus-4-7"}, Item::CacheRequest{"msg_01", 0, 0, 7}}},
        {"synthetic",
         assistant(json::array(), {{"effort", "high"},
                                   {"message",
                                    {{"model", "<synthetic>"},
                                     {"stop_reason", "end_turn"},
                                     {"usage", {{"input_tokens", 3}}}}}}),
         {Item::Usage{3, "<synthetic>"}, Item::CacheRequest{"msg_01", 0, 0, 3}, Item::TurnEnded{}}},
        {"effort fallback",
         assistant(json::array(), {{"effort", 3}, {"perTurnEffort", "max"}}),
         {Item::Effort{"max"}}},
        {"meta user", user("hello", {{"isMeta", true}}), {}},
        {"compaction summary",
         user("This session is being continued", {{"isCompactSummary", true}}),
         {}},
        {"not a compaction summary",
         user("go on", {{"isCompactSummary", false}}),
         {Item::UserPrompt{"go on"}}},
        {"reminder", user("<system-reminder>be nice</system-reminder>"), {}},
        {"words before reminder",
         user("  fix it \n<system-reminder>x</system-reminder>"),
         {Item::UserPrompt{"fix it"}}},
        {"slash command",
         user("<command-name>/model</command-name>\n<command-args>opus</command-args>"),
         {Item::UserPrompt{"/model opus"}}},
        {"slash command without args",
         user("<command-name>/clear</command-name><command-args></command-args>"),
         {Item::UserPrompt{"/clear"}}},
        {"plugin as user",
         user("run it", {{"origin", {{"kind", "plugin"}, {"asUser", true}}}}),
         {Item::UserPrompt{"run it"}}},
        {"plugin", user("run it", {{"origin", {{"kind", "plugin"}}}}), {}},
        {"human origin beats system source",
         user("hi", {{"origin", {{"kind", "human"}}}, {"promptSource", "system"}}),
         {Item::UserPrompt{"hi"}}},
        {"system source", user("hi", {{"promptSource", "system"}}), {}},
        {"other origin", user("hi", {{"origin", {{"kind", "hook"}}}}), {}},
        {"results with interruption",
         user({{{"type", "text"}, {"text", "[Request interrupted by user]"}},
               {{"type", "tool_result"},
                {"tool_use_id", "toolu_7"},
                {"content", "Task #12 created successfully"}},
               {{"type", "tool_result"}, {"tool_use_id", 5}}}),
         {Item::ToolResult{}, Item::ToolResultIDs{{"toolu_7"}},
          Item::PlanUpdate{TaskPlan::Update{TaskPlan::Update::TaskCreated{"toolu_7", "12"}}},
          Item::TurnAborted{}}},
        {"failed result creates nothing",
         user({{{"type", "tool_result"},
                {"tool_use_id", "toolu_8"},
                {"is_error", true},
                {"content", "Task #3 created successfully"}}}),
         {Item::ToolResult{}, Item::ToolResultIDs{{"toolu_8"}}}},
        {"plugin results still count",
         user({{{"type", "text"}, {"text", "from plugin"}}, {{"type", "tool_result"}}},
              {{"origin", {{"kind", "plugin"}, {"asUser", false}}}}),
         {Item::ToolResult{}}},
        {"text block prompts",
         user({{{"type", "text"}, {"text", " first "}}, {{"type", "text"}}, {{"type", "image"}}}),
         {Item::UserPrompt{"first"}}},
        {"space instead of T",
         assistant(json::array(), {{"timestamp", "2025-06-01 10:00:00Z"}}),
         {}},
        {"empty version", assistant(json::array(), {{"version", ""}, {"entrypoint", "cli"}}), {}},
    };
    // Tool results come out in a fixed order, whatever the order of the blocks: one ToolResult per
    // record, the usable ids, plan updates, then the abort. The numeric id 5 is left out, though
    // its block still counts as a result. Only a successful result creates a task; with is_error
    // set, the same wording gives no plan update. Zero usage yields no item, an effort that is not
    // a string falls back to perTurnEffort, and a synthetic model keeps its usage but loses its
    // effort.
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.record), c.expected) << c.name;
    }
}

TEST(ClaudeTranscript, HostileLinesGiveNothingAndNeverOverflow) {
    EXPECT_TRUE(TranscriptParser::parse("").empty());
    EXPECT_TRUE(TranscriptParser::parse("not json").empty());
    EXPECT_TRUE(TranscriptParser::parse("[1,2]").empty());
    EXPECT_TRUE(TranscriptParser::parse("{\"type\":\"assistant\"").empty());
    // A reader that recursed once per bracket could run out of stack at this depth, so returning
    // normally is part of the test.
    EXPECT_TRUE(
        TranscriptParser::parse(std::string(100'000, '[') + std::string(100'000, ']')).empty());
    // The byte \xff cannot occur in UTF-8, so the whole line is refused.
    EXPECT_TRUE(
        TranscriptParser::parse("{\"type\":\"user\",\"message\":{\"content\":\"\xff\"}}").empty());

    // Two maximal counts and one more would overflow a signed sum, which is undefined behaviour.
    // The total has to stop at INT64_MAX.
    const json huge = assistant(json::array(), {{"message",
                                                 {{"usage",
                                                   {{"input_tokens", INT64_MAX},
                                                    {"cache_read_input_tokens", INT64_MAX},
                                                    {"cache_creation_input_tokens", 1}}}}}});
    const TranscriptItems items = parse(huge);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], Item(Item::Usage{INT64_MAX, "claude-opus-4-7"}));

    // Here a plain sum would overflow downwards. Negative counts yield no usage and no cache
    // request.
    const json negative = assistant(
        json::array(),
        {{"message", {{"usage", {{"input_tokens", INT64_MIN}, {"cache_read_input_tokens", -1}}}}}});
    EXPECT_TRUE(parse(negative).empty());
}

TEST(ClaudeTranscript, RowDates) {
    EXPECT_EQ(TranscriptParser::rowDate("2025-01-02T03:04:05.678Z"),
              Date::fromUnixSeconds(1735787045.678));
    EXPECT_EQ(TranscriptParser::rowDate("2025-01-02T03:04:05Z"), Date::fromUnixSeconds(1735787045));
    // An offset is subtracted: 05:04:05 at +02:00 is the same instant as 03:04:05Z.
    EXPECT_EQ(TranscriptParser::rowDate("2025-01-02T05:04:05+02:00"),
              Date::fromUnixSeconds(1735787045));
    // A leap day is accepted in 2024 and refused below for 2025, so days are checked against the
    // real calendar.
    EXPECT_EQ(TranscriptParser::rowDate("2024-02-29T00:00:00Z"), Date::fromUnixSeconds(1709164800));
    EXPECT_FALSE(TranscriptParser::rowDate("2025-01-02 03:04:05Z"));
    EXPECT_FALSE(TranscriptParser::rowDate("2025-02-29T00:00:00Z"));
    // Without a zone the instant is unknown, so there is no default to UTC.
    EXPECT_FALSE(TranscriptParser::rowDate("2025-01-02T03:04:05"));
    // A decimal point needs at least one digit after it, and below, nothing may follow the zone.
    EXPECT_FALSE(TranscriptParser::rowDate("2025-01-02T03:04:05.Z"));
    EXPECT_FALSE(TranscriptParser::rowDate("2025-01-02T03:04:05Zjunk"));
}

TEST(TranscriptItem, UnwrappedSeesThroughNestedOnce) {
    const Item nested = Item::once("a", Item::once("b", Item::Title{"t"}));
    // Both wrappers are removed in one call, and an item without a wrapper comes back as itself.
    EXPECT_EQ(nested.unwrapped(), Item(Item::Title{"t"}));
    EXPECT_EQ(Item(Item::TurnEnded{}).unwrapped(), Item(Item::TurnEnded{}));
    // Equality looks at the key and at the wrapped item, so two separately built wrappers can
    // match, while the same key around another item does not.
    EXPECT_EQ(Item::once("k", Item::ToolResult{}), Item::once("k", Item::ToolResult{}));
    EXPECT_NE(Item::once("k", Item::ToolResult{}), Item::once("k", Item::TurnEnded{}));
}

}  // namespace
}  // namespace brimlatch::testing
