/*
 * Drives ItemConversationReader with one raw transcript line at a time and compares the
 * conversation entries that come back. The reader is built from two functions: a line parser that
 * yields transcript items, and a prompt function that takes the parsed JSON and may yield the
 * user's prompt. The agents' real parsers are run first; later, lambdas returning fixed items
 * isolate the step from items to entries. Tool calls from the same path are then checked for their
 * kinds and the files they change.
 */
#include "Conversation/Readers/ItemConversationReader.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Conversation/Model/ConversationBuilder.hpp"
#include "Ingestion/Transcripts/AiderTranscriptParser.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Entry = ConversationEntry;
using Item = TranscriptItem;
using Kind = ToolCall::Kind;

// Leaves out IDs and times so that a test can compare content alone. The kind is a variant, so a
// comparison covers both which alternative it holds and that alternative's fields.
std::vector<Entry::Kind> kinds(const ConversationLine& line) {
    std::vector<Entry::Kind> result;
    for (const Entry& entry : line.entries) {
        result.push_back(entry.kind);
    }
    return result;
}

// The activity phrase goes into `target`, as in "Read y.go" for a call naming /x/y.go; fields not
// set here keep their defaults.
ToolCall tool(const std::string& name, const std::string& activity, Kind kind) {
    ToolCall call;
    call.name = name;
    call.kind = kind;
    call.target = activity;
    return call;
}

TEST(ItemConversationReader, AgentsThroughTheirLineParsers) {
    const ItemConversationReader cursor(CursorTranscriptParser::parse,
                                        ItemConversationReader::cursorPrompt);
    const ItemConversationReader gemini(GeminiTranscriptParser::parse,
                                        ItemConversationReader::geminiPrompt);
    const ItemConversationReader qwen(QwenTranscriptParser::parse,
                                      ItemConversationReader::qwenPrompt);
    // Aider lines are plain text, not JSON, so there is no prompt function; the prompt has to come
    // from the parser's own items.
    const ItemConversationReader aider(AiderTranscriptParser::parse, nullptr);
    struct Case {
        const char* what;
        // A reference, so the readers above must outlive the table; being locals declared before
        // it, they do.
        const ItemConversationReader& reader;
        std::string line;
        std::vector<Entry::Kind> expected;
    };
    // Text outside Cursor's query tags is dropped and the inside trimmed, which leaves "fix it". A
    // user message with an image part beside its text gives no entries at all, Qwen's parts "a"
    // and "b" are joined by a newline, and bytes that are not UTF-8 give an empty result instead
    // of an exception.
    const std::vector<Case> cases{
        {"cursor prompt between query tags",
         cursor,
         json{
             {"role", "user"},
             {"message",
              {{"content",
                {{{"type", "text"}, {"text", "ctx <user_query>\n fix it \n</user_query> tail"}}}}}}}
             .dump(),
         {Entry::Prompt{"fix it", false}}},
        {"cursor prompt mixed with an image",
         cursor,
         json{{"role", "user"},
              {"message",
               {{"content",
                 {{{"type", "text"}, {"text", "look"}}, {{"type", "image"}, {"text", "x"}}}}}}}
             .dump(),
         {}},
        {"cursor reply and tool",
         cursor,
         json{{"role", "assistant"},
              {"message",
               {{"content",
                 {{{"type", "text"}, {"text", "On it"}},
                  {{"type", "tool_use"}, {"name", "Shell"}, {"input", {{"command", "make"}}}}}}}}}
             .dump(),
         {Entry::Prose{"On it", false}, Entry::Tool{tool("Shell", "Running make", Kind::run)}}},
        {"gemini prompt as a plain string",
         gemini,
         json{{"type", "user"}, {"content", "  explain  "}}.dump(),
         {Entry::Prompt{"explain", false}}},
        {"gemini message with a tool",
         gemini,
         json{{"id", "m1"},
              {"type", "gemini"},
              {"content", "Reading"},
              {"toolCalls",
               {{{"id", "c"}, {"name", "read_file"}, {"args", {{"absolute_path", "/x/y.go"}}}}}}}
             .dump(),
         {Entry::Prose{"Reading", false}, Entry::Tool{tool("read_file", "Read y.go", Kind::read)}}},
        {"qwen prompt from its parts",
         qwen,
         json{{"type", "user"}, {"message", {{"parts", {{{"text", "a"}}, {{"text", "b"}}}}}}}
             .dump(),
         {Entry::Prompt{"a\nb", false}}},
        {"qwen message without parts",
         qwen,
         json{{"type", "user"}, {"message", json::object()}}.dump(),
         {}},
        {"aider prompt", aider, "#### add a flag", {Entry::Prompt{"add a flag", false}}},
        {"aider reply", aider, "Sure, done.", {Entry::Prose{"Sure, done.", false}}},
        {"aider's own output",
         aider,
         "> Applied edit to cli.py",
         {Entry::Tool{tool("aider", "Applied edit to cli.py", Kind::other)}}},
        {"not UTF-8", aider, "caf\xc3 ok", {}},
    };
    for (const Case& c : cases) {
        // Any offset would do, since kinds() drops the IDs.
        const ConversationLine line = c.reader.read(c.line, 3);
        EXPECT_EQ(kinds(line), c.expected) << c.what;
        // Both stay unset even where the line has an id of its own, as the Gemini message "m1"
        // does.
        EXPECT_FALSE(line.uuid) << c.what;
        EXPECT_FALSE(line.isMessage) << c.what;
    }
}

// Gemini CLI, Qwen Code and Cursor name the file an edit or a write changes:
// the turn's files-changed card lists it, with the lines it changes.
TEST(ItemConversationReader, EditsAndWritesKeepThePathTheyName) {
    // Three lines without a closing newline: the last one still counts, which gives the 3 added
    // lines expected below.
    const json write = {{"file_path", "/w/notes.md"}, {"content", "a\nb\nc"}};
    // The shared first line "x" is not counted as changed: "y" goes, "z" and "w" come, so the
    // expected change is 2 added and 1 removed.
    const json replace = {
        {"file_path", "/w/main.go"}, {"old_string", "x\ny"}, {"new_string", "x\nz\nw"}};
    struct Case {
        const char* agent;
        // Held by value, because these readers are built inside the table and have no other owner.
        ItemConversationReader reader;
        std::string line;
    };
    const std::vector<Case> cases{
        {"Gemini CLI",
         ItemConversationReader(GeminiTranscriptParser::parse,
                                ItemConversationReader::geminiPrompt),
         json{{"id", "m1"},
              {"type", "gemini"},
              {"toolCalls",
               {{{"id", "c1"}, {"name", "write_file"}, {"args", write}},
                {{"id", "c2"}, {"name", "replace"}, {"args", replace}}}}}
             .dump()},
        {"Qwen Code",
         ItemConversationReader(QwenTranscriptParser::parse, ItemConversationReader::qwenPrompt),
         json{{"type", "assistant"},
              {"message",
               {{"parts",
                 {{{"functionCall", {{"name", "write_file"}, {"args", write}}}},
                  {{"functionCall", {{"name", "replace"}, {"args", replace}}}}}}}}}
             .dump()},
        {"Cursor",
         ItemConversationReader(CursorTranscriptParser::parse,
                                ItemConversationReader::cursorPrompt),
         json{{"role", "assistant"},
              {"message",
               {{"content",
                 {{{"type", "tool_use"}, {"name", "Write"}, {"input", write}},
                  {{"type", "tool_use"}, {"name", "Edit"}, {"input", replace}}}}}}}
             .dump()},
    };
    for (const Case& c : cases) {
        std::vector<ToolCall> calls;
        // The loop binds directly to a data member of the returned line, which keeps that
        // temporary alive until the loop ends. The calls are copied out because the line is gone
        // afterwards.
        for (const Entry& entry : c.reader.read(c.line, 0).entries) {
            if (const auto* use = std::get_if<Entry::Tool>(&entry.kind)) {
                calls.push_back(use->call);
            }
        }
        // Has to stop the test on failure, since `calls[0]` is read next.
        ASSERT_EQ(calls.size(), 2u) << c.agent;
        EXPECT_EQ(calls[0].fullTarget, "/w/notes.md") << c.agent;
        // Both calls are passed together and the changes come back in call order, each as path,
        // lines added and lines removed.
        EXPECT_EQ(ConversationBuilder::changedFiles(calls),
                  (std::vector<FileChange>{{"/w/notes.md", 3, 0}, {"/w/main.go", 2, 1}}))
            << c.agent;
    }
}

TEST(ItemConversationReader, ItemsMapInOrderAndTakeTheLineStamp) {
    const Date stamp = Date::fromUnixSeconds(1'700'000'000);
    // Seven items go in and five become entries, as the stamp and the usage yield none; the prompt
    // function adds a sixth. The stamp comes third, yet the two texts before it must carry it too.
    // The `once` wrapper leaves no trace in the entry, and the failure's "e" is not passed on.
    const ItemConversationReader reader(
        [stamp](std::string_view) -> TranscriptItems {
            return {Item::AssistantText{"one"},
                    Item::once("k", Item::AssistantText{"two"}),
                    Item::RowStamp{stamp},
                    Item::TurnFailed{"e", std::nullopt},
                    Item::TurnAborted{},
                    Item::Usage{5, std::nullopt},
                    Item::UserMessage{"u", "typed"}};
        },
        [](const json&) -> std::optional<std::string> { return "prompt"; });
    // An empty object is enough for the prompt function to be asked, and its prompt goes ahead of
    // the parser's items.
    const ConversationLine line = reader.read("{}", 40);
    EXPECT_EQ(kinds(line),
              (std::vector<Entry::Kind>{Entry::Prompt{"prompt", false}, Entry::Prose{"one", false},
                                        Entry::Prose{"two", false}, Entry::Failed{std::nullopt},
                                        Entry::Interrupted{}, Entry::Prompt{"typed", false}}));
    // Indexes count the entries produced, not the items: "typed" is the seventh item but has index
    // 5. Each ID repeats the offset 40 given to read().
    for (std::size_t i = 0; i < line.entries.size(); ++i) {
        EXPECT_EQ(line.entries[i].id, (Entry::ID{40, static_cast<std::int64_t>(i)}));
        EXPECT_EQ(line.entries[i].at, stamp);
    }
    // Without a stamp no entry has a time; a line that is not a JSON object
    // still goes to the parser.
    const ItemConversationReader plain(
        [](std::string_view) -> TranscriptItems { return {Item::AssistantText{"x"}}; },
        ItemConversationReader::geminiPrompt);
    const ConversationLine unstamped = plain.read("not json", 0);
    ASSERT_EQ(unstamped.entries.size(), 1u);
    EXPECT_FALSE(unstamped.entries[0].at);
}

TEST(ItemConversationReader, ToolKindsFromNames) {
    const std::pair<const char*, Kind> cases[] = {
        {"Shell", Kind::run},         {"ReadFile", Kind::read},    {"web_fetch", Kind::web},
        {"write_todos", Kind::write}, {"", Kind::other},           {"search_web", Kind::search},
        {"Glob", Kind::list},         {"apply_patch", Kind::edit}, {"todo_list", Kind::list},
        {"update_plan", Kind::plan},  {"mystery", Kind::other},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(ItemConversationReader::kind(name), kind) << name;
    }
}

}  // namespace
}  // namespace brimlatch::testing
