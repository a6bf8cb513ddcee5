/*
 * Checks how records of a session log become conversation entries, in the two generations the
 * reader is built for. Helpers wrap a payload as a record or as a completed item, and the legacy
 * flag picks the generation; the same message can arrive as an event or as an item, and each
 * generation reads just one of these forms. Later tests look inside the tool calls made from
 * commands, file changes, server tools and older function calls. One test also compares line
 * counts with the transcript parser and ToolCall::make, so a change to counting in one place has
 * to be made in all three.
 */
#include "Conversation/Readers/CodexConversationReader.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Entry = ConversationEntry;
using Kind = ToolCall::Kind;

// Each record carries this time, 1740823200 in Unix seconds, so a test can tell whether an entry
// used the record's time or one from its item.
constexpr const char* lineTime = "2025-03-01T10:00:00Z";

// Legacy is false unless asked for, so a test of the older generation has to pass true or its
// events are skipped. The 7 is an arbitrary line position; nothing in these tests depends on it.
ConversationLine readLine(const json& line, bool legacy = false) {
    return CodexConversationReader(legacy).read(line.dump(), 7);
}

json record(const char* type, json payload) {
    return {{"type", type}, {"timestamp", lineTime}, {"payload", std::move(payload)}};
}

// Members in extra land beside the item in the payload, not inside it. That is where the start and
// end times in milliseconds belong.
json completed(json item, json extra = json::object()) {
    json payload = {{"type", "item_completed"}, {"item", std::move(item)}};
    payload.update(extra);
    return record("event_msg", payload);
}

ToolCall onlyCall(const ConversationLine& line) {
    // A wrong count is reported here without stopping; if there is no entry, the at(0) below then
    // throws, which the test framework reports as a failure too.
    EXPECT_EQ(line.entries.size(), 1u);
    // Returned by value because the line is often a temporary that is gone after the call. Callers
    // that bind the result to a const reference keep that copy alive.
    return std::get<Entry::Tool>(line.entries.at(0).kind).call;
}

TEST(CodexConversationReader, RecordsOfBothGenerations) {
    struct Case {
        const char* what;
        json line;
        bool legacy;
        std::vector<Entry::Kind> expected;
    };
    // The flag turns on one source of messages and turns off the other: a user_message event is a
    // prompt for the older generation and nothing for the newer, while a completed UserMessage
    // item is ignored by the older. Otherwise both would show the same words twice. A prompt keeps
    // the spaces around it, but a blank agent message is dropped. A compaction without a message
    // differs from one whose message is empty, and an item of an unknown type is skipped without
    // an error.
    const std::vector<Case> cases{
        {"compaction without a message",
         record("compacted", json::object()),
         false,
         {Entry::Compacted{std::nullopt}}},
        {"compaction with an empty message",
         record("compacted", {{"message", ""}}),
         false,
         {Entry::Compacted{""}}},
        {"turn end",
         record("event_msg", {{"type", "task_complete"}, {"duration_ms", 2500}}),
         false,
         {Entry::TurnEnded{2.5}}},
        {"abort", record("event_msg", {{"type", "turn_aborted"}}), true, {Entry::Interrupted{}}},
        {"user message event, older generation",
         record("event_msg", {{"type", "user_message"}, {"message", " run it "}}),
         true,
         {Entry::Prompt{" run it ", false}}},
        {"user message event, newer generation",
         record("event_msg", {{"type", "user_message"}, {"message", "run it"}}),
         false,
         {}},
        {"blank agent message event",
         record("event_msg", {{"type", "agent_message"}, {"message", "  "}}),
         true,
         {}},
        {"completed item ignored by the older generation",
         completed({{"type", "UserMessage"}, {"content", {{{"text", "hi"}}}}}),
         true,
         {}},
        {"a user's response item shows nothing",
         record("response_item",
                {{"type", "message"}, {"role", "user"}, {"content", {{{"text", "x"}}}}}),
         false,
         {}},
        {"a function call output",
         record("response_item",
                {{"type", "function_call_output"}, {"call_id", "c1"}, {"output", "done"}}),
         true,
         {Entry::ToolResult{"c1", {"done", false, std::nullopt, std::nullopt}}}},
        {"a plan",
         completed({{"type", "Plan"}, {"text", "1. Do"}}),
         false,
         {Entry::PlanText{"1. Do"}}},
        {"an empty plan", completed({{"type", "Plan"}, {"text", ""}}), false, {}},
        {"a compaction item",
         completed({{"type", "ContextCompaction"}}),
         false,
         {Entry::Compacted{std::nullopt}}},
        {"an unknown item", completed({{"type", "Hologram"}}), false, {}},
    };
    for (const Case& c : cases) {
        std::vector<Entry::Kind> kinds;
        for (const Entry& entry : readLine(c.line, c.legacy).entries) {
            kinds.push_back(entry.kind);
        }
        EXPECT_EQ(kinds, c.expected) << c.what;
    }
}

TEST(CodexConversationReader, ALineWithoutPayloadIsItsOwnPayload) {
    // There is no payload member here, so the type and message are read from the root object
    // itself. The extra array must be passed over.
    const ConversationLine line = CodexConversationReader(true).read(
        R"({"type":"user_message","message":"bare","extra":[1]})", 0);
    ASSERT_EQ(line.entries.size(), 1u);
    EXPECT_EQ(line.entries[0].kind, Entry::Kind(Entry::Prompt{"bare", false}));
}

TEST(CodexConversationReader, AgentMessagesCarryTheirIdentifierAsKey) {
    const ConversationLine response = readLine(record(
        "response_item", {{"type", "message"},
                          {"role", "assistant"},
                          {"id", "msg_1"},
                          {"phase", "final_answer"},
                          {"content", {{{"type", "output_text"}, {"text", " All done "}}}}}));
    ASSERT_EQ(response.entries.size(), 1u);
    // The spaces around the text are trimmed, and the phase final_answer sets the flag to true.
    // The item further down has no phase and so gets false.
    EXPECT_EQ(response.entries[0].kind, Entry::Kind(Entry::Prose{"All done", true}));
    EXPECT_EQ(response.entries[0].key, "msg_1");

    const ConversationLine item = readLine(completed(
        {{"type", "AgentMessage"}, {"id", "msg_1"}, {"content", {{{"text", "All done"}}}}}));
    ASSERT_EQ(item.entries.size(), 1u);
    // The response item and the completed item hold the same message under one identifier, so both
    // entries must come out with the same key.
    EXPECT_EQ(item.entries[0].key, "msg_1");
    EXPECT_EQ(item.entries[0].kind, Entry::Kind(Entry::Prose{"All done", false}));

    // Other items carry no key, and neither does an older agent message event.
    EXPECT_FALSE(
        readLine(completed({{"type", "UserMessage"}, {"id", "u"}, {"content", {{{"text", "q"}}}}}))
            .entries.at(0)
            .key);
    EXPECT_FALSE(readLine(record("event_msg", {{"type", "agent_message"}, {"message", "m"}}), true)
                     .entries.at(0)
                     .key);
}

TEST(CodexConversationReader, ItemTimesAndDurations) {
    // Three rules meet here: the item's own start time replaces the record's, a summary part that
    // isn't text (the 1) is left out and the others are joined by an empty line, and 2 seconds
    // plus 500'000'000 nanoseconds make 2.5.
    const ConversationLine started =
        readLine(completed({{"type", "Reasoning"},
                            {"summary_text", {"a", 1, "b"}},
                            {"duration", {{"secs", 2}, {"nanos", 500'000'000}}}},
                           {{"started_at_ms", 1'700'000'000'000LL}}));
    ASSERT_EQ(started.entries.size(), 1u);
    EXPECT_DOUBLE_EQ(started.entries[0].at->unixSeconds(), 1'700'000'000.0);
    EXPECT_EQ(started.entries[0].kind, Entry::Kind(Entry::Thinking{"a\n\nb", 2.5}));

    // Without a duration member the length comes from the two times: 4000 minus 1000 milliseconds
    // is 3 seconds.
    const ConversationLine spanned = readLine(
        completed({{"type", "Reasoning"}}, {{"started_at_ms", 1000}, {"completed_at_ms", 4000}}));
    EXPECT_EQ(spanned.entries.at(0).kind, Entry::Kind(Entry::Thinking{std::nullopt, 3.0}));

    // An end before the start gives no duration, where plain subtraction would give minus 3
    // seconds.
    const ConversationLine backwards = readLine(
        completed({{"type", "Reasoning"}}, {{"started_at_ms", 4000}, {"completed_at_ms", 1000}}));
    EXPECT_EQ(backwards.entries.at(0).kind,
              Entry::Kind(Entry::Thinking{std::nullopt, std::nullopt}));

    // No time of its own, so the entry falls back to the timestamp of the record.
    const ConversationLine untimed = readLine(completed({{"type", "ContextCompaction"}}));
    EXPECT_DOUBLE_EQ(untimed.entries.at(0).at->unixSeconds(), 1740823200.0);
}

TEST(CodexConversationReader, Commands) {
    struct Case {
        json command;
        std::string shown;
    };
    // A shell called with -lc and one script shows the script alone. The zsh row has a fourth
    // word, so it isn't such a call and all its words are joined by spaces. An empty command must
    // give an empty text and still count as a run.
    for (const Case& c : std::vector<Case>{{{"bash", "-lc", "ls -la"}, "ls -la"},
                                           {{"git", "status"}, "git status"},
                                           {{"zsh", "-c", "x", "y"}, "zsh -c x y"},
                                           {json::array(), ""}}) {
        const ToolCall& call =
            onlyCall(readLine(completed({{"type", "CommandExecution"}, {"command", c.command}})));
        EXPECT_EQ(call.fullTarget, c.shown);
        EXPECT_EQ(call.kind, Kind::run);
    }

    // One parsed command of type read turns the run into a read: the target shrinks to the file
    // name, while the full target keeps the command without its shell. The failed status and the
    // exit code 2 both end up in the result.
    const ConversationLine read =
        readLine(completed({{"type", "CommandExecution"},
                            {"id", "c1"},
                            {"command", {"bash", "-lc", "cat /a/b.txt"}},
                            {"parsed_cmd", {{{"type", "read"}, {"path", "/a/b.txt"}}}},
                            {"status", "failed"},
                            {"exit_code", 2},
                            {"aggregated_output", "no such file"}}));
    const ToolCall& readCall = onlyCall(read);
    EXPECT_EQ(readCall.kind, Kind::read);
    EXPECT_EQ(readCall.target, "b.txt");
    EXPECT_EQ(readCall.fullTarget, "cat /a/b.txt");
    EXPECT_EQ(readCall.id, "c1");
    EXPECT_EQ(readCall.result, (ToolCall::Result{"no such file", true, std::nullopt, 2}));

    // Two files can't be shown as one target, so a command that reads both stays a run.
    const ToolCall& two = onlyCall(readLine(completed(
        {{"type", "CommandExecution"},
         {"command", {"cat", "a", "b"}},
         {"parsed_cmd", {{{"type", "read"}, {"path", "a"}}, {{"type", "read"}, {"path", "b"}}}}})));
    EXPECT_EQ(two.kind, Kind::run);

    const ToolCall& search = onlyCall(readLine(
        completed({{"type", "CommandExecution"},
                   {"command", {"rg", "foo"}},
                   {"parsed_cmd", {{{"type", "search"}, {"query", "foo"}, {"path", "src"}}}}})));
    EXPECT_EQ(search.kind, Kind::search);
    // The query is the target, not the path that was searched.
    EXPECT_EQ(search.target, "foo");
}

TEST(CodexConversationReader, OnlyWhatTheReaderLooksAtMustBeWellFormed) {
    // Left without the closing brace of the root object, so the rows below can add a member before
    // closing it, or use it as it stands for a line that was cut off.
    const std::string message =
        R"({"type":"event_msg","payload":{"type":"agent_message","message":"said"},"timestamp":"2025-03-01T10:00:00Z")";
    struct Case {
        std::string line;
        std::size_t entries;
    };
    // The last row gives its length, 56, because a string built from a plain literal would stop at
    // the zero byte: 53 characters of JSON, then the zero, a space and an x. In the row with a
    // repeated message, the 7 would leave no text if the later member won.
    const std::vector<Case> cases{
        // Damage inside a member nobody reads leaves the line readable.
        {message + R"(,"rate_limits":{"primary":[1,,2]}})", 1},
        // The first of a repeated member counts, also for the payload.
        {R"({"type":"event_msg","payload":{"type":"agent_message","message":"said","message":7}})",
         1},
        // Damage in the payload the reader lists empties the line.
        {R"({"type":"event_msg","payload":{"type":"agent_message",,"message":"said"}})", 0},
        {message, 0},  // the root object never closes
        // Nothing after the root object is looked at.
        {std::string("{\"payload\":{\"type\":\"agent_message\",\"message\":\"said\"}}\0 x", 56), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodexConversationReader(true).read(c.line, 0).entries.size(), c.entries)
            << c.line;
    }
}

// The card, the conversation and a write's details count a new file's lines
// the same way: a final line feed ends the last line.
TEST(CodexConversationReader, NewFileLinesCountAsOnTheCardAndInTheDetails) {
    // Carriage return and line feed together end one line, so forty of these must count as 40 and
    // not 80.
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "line\r\n";
    }
    // A text without a final line feed still counts its last line, so "one\ntwo" and "one\ntwo\n"
    // are both 2, and a single line feed is one empty line.
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"one\ntwo\n", 2}, {"one\ntwo", 2}, {"one", 1}, {"\n", 1}, {forty, 40}};
    for (const auto& [content, lines] : cases) {
        const json line =
            completed({{"type", "FileChange"},
                       {"id", "x"},
                       {"changes", {{"/a/new.txt", {{"type", "add"}, {"content", content}}}}}});
        EXPECT_EQ(onlyCall(readLine(line)).added, lines) << content;
        // The transcript parser reads the very same line as the conversation reader, which leaves
        // the counting as the only thing that could differ.
        const TranscriptItems card = CodexTranscriptParser::parse(line.dump());
        // These checks stop the test before an index or a null pointer is used that isn't there.
        ASSERT_EQ(card.size(), 1u) << content;
        ASSERT_TRUE(card[0].as<TranscriptItem::FileChanged>()) << content;
        EXPECT_EQ(card[0].as<TranscriptItem::FileChanged>()->change.added, lines) << content;
        const ToolCall written = ToolCall::make(
            "Write", {{"file_path", "/a/new.txt"}, {"content", content}}, std::nullopt);
        EXPECT_EQ(written.added, lines) << content;
    }
}

TEST(CodexConversationReader, FileChangesInTheirOwnOrder) {
    // The JSON library keeps the names of an object sorted, so dumping this line puts
    // "/0/diffed.txt" first although it is written last. That is why the diffed file is taken at
    // index 0 below.
    const ConversationLine line = readLine(
        completed({{"type", "FileChange"},
                   {"id", "x"},
                   {"changes", json::parse(R"({"/a/new.txt":{"type":"add","content":"one\ntwo\n"},
                          "/a/old.txt":{"type":"delete","content":"gone"},
                          "/0/diffed.txt":{"type":"update","content":"ignored",
                                           "unified_diff":"@@ -1 +1,2 @@\n-a\n+b\n+c\n"}})")}}));
    ASSERT_EQ(line.entries.size(), 3u);
    const auto call = [&line](std::size_t i) {
        return std::get<Entry::Tool>(line.entries[i].kind).call;
    };
    // "/z" before "/a": the file's order, not the alphabet's.
    const std::string raw =
        R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"FileChange","id":"x","changes":{"/z/new.txt":{"type":"add","content":"one\ntwo\n"},"/a/old.txt":{"type":"delete","content":"gone"}}}}})";
    // Read from the raw text, since going through a JSON value would sort "/a" before "/z" and
    // hide the order under test.
    const ConversationLine ordered = CodexConversationReader(false).read(raw, 0);
    ASSERT_EQ(ordered.entries.size(), 2u);
    const ToolCall added = std::get<Entry::Tool>(ordered.entries[0].kind).call;
    const ToolCall deleted = std::get<Entry::Tool>(ordered.entries[1].kind).call;
    // One item can change several files, so each call's ID joins the item's ID and the path to
    // stay distinct within the item.
    EXPECT_EQ(added.id, "x:/z/new.txt");
    EXPECT_EQ(added.kind, Kind::write);
    EXPECT_EQ(added.added, 2);
    EXPECT_EQ(added.removed, 0);
    EXPECT_EQ(deleted.id, "x:/a/old.txt");
    // A deletion counts as an edit, with the lines of the old content as removed: "gone" has no
    // line feed and is still one line.
    EXPECT_EQ(deleted.kind, Kind::edit);
    EXPECT_EQ(deleted.added, 0);
    EXPECT_EQ(deleted.removed, 1);

    // A unified diff is counted, and the content beside it ignored.
    const ToolCall diffed = call(0);
    ASSERT_EQ(diffed.target, "diffed.txt");
    // The diff has one line with a minus and two with a plus. Counting the one-line content
    // instead would give 1 added and 0 removed.
    EXPECT_EQ(diffed.added, 2);
    EXPECT_EQ(diffed.removed, 1);
    ASSERT_TRUE(diffed.detail);
    EXPECT_TRUE(std::holds_alternative<ToolCall::Detail::UnifiedDiff>(diffed.detail->value));
}

TEST(CodexConversationReader, ToolsOfServersTheWebAndImages) {
    const ToolCall& mcp =
        onlyCall(readLine(completed({{"type", "McpToolCall"}, {"arguments", "{\"q\":1}"}})));
    // The item names neither server nor tool, so both parts are filled with defaults and the name
    // keeps its usual three-part form. The arguments come as JSON inside a string and must still
    // give a detail.
    EXPECT_EQ(mcp.name, "mcp__mcp__tool");
    EXPECT_EQ(mcp.kind, Kind::mcp);
    EXPECT_TRUE(mcp.detail);

    // A page is shown by its host alone, with the whole address kept as the full target.
    const ToolCall& web = onlyCall(readLine(
        completed({{"type", "Extension"}, {"action", {{"url", "https://example.org/a?b=c"}}}})));
    EXPECT_EQ(web.kind, Kind::web);
    EXPECT_EQ(web.target, "example.org");
    EXPECT_EQ(web.fullTarget, "https://example.org/a?b=c");

    const ToolCall& query =
        onlyCall(readLine(completed({{"type", "Extension"}, {"query", "zstd magic"}})));
    EXPECT_EQ(query.kind, Kind::search);
    EXPECT_EQ(query.target, "zstd magic");
    // Without an address or a query there is nothing to show, so no entry appears; an image
    // without a path is treated the same way below.
    EXPECT_TRUE(readLine(completed({{"type", "Extension"}})).entries.empty());

    const ToolCall& image =
        onlyCall(readLine(completed({{"type", "ImageView"}, {"path", "/s/shot.png"}})));
    EXPECT_EQ(image.kind, Kind::image);
    EXPECT_EQ(image.target, "shot.png");
    // The item reports no outcome, yet the call must have a result.
    EXPECT_TRUE(image.result);
    EXPECT_TRUE(readLine(completed({{"type", "ImageView"}})).entries.empty());
}

TEST(CodexConversationReader, OlderFunctionCalls) {
    // Adds the type that the callers leave out and reads the record as the older generation.
    const auto call = [](json payload) {
        payload["type"] = "function_call";
        return onlyCall(readLine(record("response_item", payload), true));
    };
    // Arguments in this form are JSON text inside JSON, hence the dump into a string. The command
    // goes through the same unwrapping of the shell as in a completed item, so "make" is all that
    // is left.
    const ToolCall shell =
        call({{"name", "shell"},
              {"call_id", "c"},
              {"arguments", json({{"command", {"bash", "-lc", "make"}}}).dump()}});
    EXPECT_EQ(shell.kind, Kind::run);
    EXPECT_EQ(shell.target, "make");
    EXPECT_EQ(shell.id, "c");
    // A command that isn't text is no use as a target, so the name of the tool takes its place.
    EXPECT_EQ(call({{"name", "shell"}, {"arguments", R"({"cmd":5})"}}).target, "shell");
    EXPECT_EQ(call({{"name", "exec_command"}, {"arguments", R"({"cmd":"ls"})"}}).target, "ls");
    const ToolCall patch = call({{"name", "apply_patch"}, {"arguments", "not json"}});
    // Arguments that can't be parsed count as an empty object, and a missing call_id gives no ID.
    // The call itself is still kept.
    EXPECT_EQ(patch, ToolCall::make("apply_patch", json::object(), std::nullopt));
}

}  // namespace
}  // namespace brimlatch::testing
