/*
 * Checks how one line of a conversation log, a JSON object, becomes a ConversationLine: its place
 * in the tree (uuid, parent, isMessage) and the entries to show. Small builders make user and
 * assistant lines, tests add or change members, and the dumped text goes through a new reader for
 * each call. Raw strings take over where a JSON value can't hold the input, as with repeated
 * members, damaged syntax or broken UTF-8. Unusable lines must give the empty ConversationLine and
 * not an error, while a line that merely shows nothing keeps its tree facts.
 */
#include "Conversation/Readers/ClaudeConversationReader.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Entry = ConversationEntry;

// The 100 is the line's position as given to the reader; it comes back as the first half of each
// entry's ID, which kindsOf checks.
ConversationLine readLine(const std::string& line, bool sidechains = false) {
    return ClaudeConversationReader(sidechains).read(line, 100);
}

std::vector<Entry::Kind> kindsOf(const ConversationLine& line) {
    std::vector<Entry::Kind> kinds;
    for (std::size_t i = 0; i < line.entries.size(); ++i) {
        // The second half of the ID counts the entries kept, not the blocks in the line. A skipped
        // blank text leaves no gap: in the mixed assistant row below, "Looking" is 0 and the
        // thinking after the blank block is 1.
        EXPECT_EQ(line.entries[i].id, (Entry::ID{100, static_cast<std::int64_t>(i)}));
        kinds.push_back(line.entries[i].kind);
    }
    return kinds;
}

// The content may be a plain string or an array of blocks, and the reader has to accept both. The
// half second in the timestamp is there for the test of times.
json user(json content) {
    return {{"type", "user"},
            {"uuid", "u1"},
            {"parentUuid", "p1"},
            {"timestamp", "2025-03-01T10:00:00.500Z"},
            {"message", {{"role", "user"}, {"content", std::move(content)}}}};
}

json assistant(json content) {
    return {{"type", "assistant"}, {"uuid", "a1"}, {"message", {{"content", std::move(content)}}}};
}

TEST(ClaudeConversationReader, LinesToEntries) {
    // The asUser flag is what separates this origin from the bare plug-in origin further down:
    // with it the text is a prompt, without it the line just starts a turn.
    const json origin = {{"kind", "plugin"}, {"asUser", true}};
    struct Case {
        const char* what;
        json line;
        std::vector<Entry::Kind> expected;
    };
    // Missing and empty are kept apart: a tool result without a text block has no output, while an
    // empty string stays an empty string. A tool result comes before the interruption even when
    // the marker stands first in the line. Durations turn from milliseconds to seconds, 1500 to
    // 1.5, and one that isn't a number still ends the turn, with no length. Tool input that isn't
    // an object counts as an empty object. The queued prompt is longer than the 65'536 characters
    // at which assistant text is cut, and must come through whole.
    const std::vector<Case> cases{
        {"a typed prompt", user("Fix the build"), {Entry::Prompt{"Fix the build", false}}},
        {"a slash command reads as the command",
         user("<command-name>/model</command-name><command-args>opus</command-args>"),
         {Entry::Prompt{"/model opus", false}}},
        {"an interruption marker, spaces around it",
         user("  [Request interrupted by user] \n"),
         {Entry::Interrupted{}}},
        {"interruption after the tool result of the same line",
         user(json::array(
             {{{"type", "text"}, {"text", "[Request interrupted by user for tool use]"}},
              {{"type", "tool_result"}, {"tool_use_id", "t1"}, {"content", "ok"}}})),
         {Entry::ToolResult{"t1", {"ok", false, std::nullopt, std::nullopt}},
          Entry::Interrupted{}}},
        {"a result without any text block has no output",
         user(json::array({{{"type", "tool_result"},
                            {"tool_use_id", "t2"},
                            {"is_error", true},
                            {"content", json::array({{{"type", "image"}}})}}})),
         {Entry::ToolResult{"t2", {std::nullopt, true, std::nullopt, std::nullopt}}}},
        {"an empty result string is kept",
         user(json::array({{{"type", "tool_result"}, {"tool_use_id", "t3"}, {"content", ""}}})),
         {Entry::ToolResult{"t3", {"", false, std::nullopt, std::nullopt}}}},
        {"result texts joined",
         user(json::array({{{"type", "tool_result"},
                            {"tool_use_id", "t4"},
                            {"content", json::array({{{"type", "text"}, {"text", "a"}},
                                                     {{"type", "text"}, {"text", "b"}}})}}})),
         {Entry::ToolResult{"t4", {"a\nb", false, std::nullopt, std::nullopt}}}},
        {"a machine-written line starts one turn however many texts",
         [] {
             // The explicit json::array matters in these rows: a bare braced list whose elements
             // all look like name and value pairs would become an object.
             json line = user(json::array(
                 {{{"type", "text"}, {"text", "one"}}, {{"type", "text"}, {"text", "two"}}}));
             // Two text blocks would otherwise suggest two entries; a system source must give a
             // single TurnStarted, and the texts aren't shown.
             line["promptSource"] = "system";
             return line;
         }(),
         {Entry::TurnStarted{}}},
        {"a plug-in writing as the person gives a prompt",
         [&] {
             json line = user("hello");
             line["origin"] = origin;
             return line;
         }(),
         {Entry::Prompt{"hello", false}}},
        {"a plug-in writing for itself starts a turn",
         [] {
             json line = user("hello");
             // Assigning the whole member leaves asUser out, so the plug-in isn't writing for the
             // person.
             line["origin"] = {{"kind", "plugin"}};
             return line;
         }(),
         {Entry::TurnStarted{}}},
        {"any other origin starts a turn",
         [] {
             json line = user("hello");
             line["origin"] = {{"kind", "scheduler"}};
             return line;
         }(),
         {Entry::TurnStarted{}}},
        {"a compaction summary",
         [] {
             json line = user("What happened so far");
             line["isCompactSummary"] = true;
             return line;
         }(),
         {Entry::Compacted{"What happened so far"}}},
        {"a meta line shows nothing",
         [] {
             json line = user("caveat");
             line["isMeta"] = true;
             return line;
         }(),
         {}},
        {"assistant blocks in order, a blank text taking no index",
         assistant(json::array(
             {{{"type", "text"}, {"text", "Looking"}},
              {{"type", "text"}, {"text", " \n "}},
              {{"type", "thinking"}, {"thinking", "hmm"}},
              {{"type", "redacted_thinking"}, {"data", "x"}},
              {{"type", "tool_use"}, {"id", "t9"}, {"name", "Read"}, {"input", json::array()}},
              {{"type", "text"}, {"text", "Done"}}})),
         {Entry::Prose{"Looking", false}, Entry::Thinking{"hmm", std::nullopt},
          Entry::Thinking{std::nullopt, std::nullopt},
          Entry::Tool{ToolCall::make("Read", json::object(), "t9")}, Entry::Prose{"Done", false}}},
        {"an API error joins its texts and reads nothing else",
         [] {
             // The tool_use block is there to be ignored: on an API error only the texts count,
             // joined by a line feed.
             json line = assistant(json::array({{{"type", "text"}, {"text", "Overloaded"}},
                                                {{"type", "text"}, {"text", "try later"}},
                                                {{"type", "tool_use"}, {"name", "Read"}}}));
             line["isApiErrorMessage"] = true;
             return line;
         }(),
         {Entry::Failed{"Overloaded\ntry later"}}},
        {"an API error without text",
         [] {
             json line = assistant(json::array());
             line["isApiErrorMessage"] = true;
             return line;
         }(),
         {Entry::Failed{std::nullopt}}},
        {"a turn's length",
         {{"type", "system"}, {"subtype", "turn_duration"}, {"durationMs", 1500}},
         {Entry::TurnEnded{1.5}}},
        {"a turn's length that is not a number",
         {{"type", "system"}, {"subtype", "turn_duration"}, {"durationMs", "1500"}},
         {Entry::TurnEnded{std::nullopt}}},
        {"a compaction boundary",
         {{"type", "system"}, {"subtype", "compact_boundary"}},
         {Entry::Compacted{std::nullopt}}},
        {"a queued prompt is not clipped",
         {{"type", "attachment"},
          {"attachment", {{"type", "queued_command"}, {"prompt", std::string(70'000, 'q')}}}},
         {Entry::Prompt{std::string(70'000, 'q'), true}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kindsOf(readLine(c.line.dump())), c.expected) << c.what;
    }
}

TEST(ClaudeConversationReader, TreeFactsAndTimes) {
    const ConversationLine line = readLine(user("hi").dump());
    EXPECT_EQ(line.uuid, "u1");
    EXPECT_EQ(line.parent, "p1");
    EXPECT_TRUE(line.isMessage);
    ASSERT_EQ(line.entries.size(), 1u);
    ASSERT_TRUE(line.entries[0].at);
    // 10:00:00 UTC on that day is 1740823200 seconds, and the .500 in the timestamp has to survive
    // as the half.
    EXPECT_DOUBLE_EQ(line.entries[0].at->unixSeconds(), 1740823200.5);
    EXPECT_FALSE(line.entries[0].key);

    // A line that shows nothing keeps its place in the tree.
    json meta = user("x");
    meta["isMeta"] = true;
    const ConversationLine quiet = readLine(meta.dump());
    EXPECT_TRUE(quiet.entries.empty());
    EXPECT_EQ(quiet.uuid, "u1");
    EXPECT_TRUE(quiet.isMessage);

    json logical = user("x");
    // A null parent counts as none, so the logical parent is used instead. As soon as parentUuid
    // holds a value it wins, although logicalParentUuid is still set.
    logical["parentUuid"] = nullptr;
    logical["logicalParentUuid"] = "l1";
    EXPECT_EQ(readLine(logical.dump()).parent, "l1");
    logical["parentUuid"] = "p2";
    EXPECT_EQ(readLine(logical.dump()).parent, "p2");

    const ConversationLine system =
        readLine(R"({"type":"system","uuid":"s","subtype":"compact_boundary"})");
    EXPECT_FALSE(system.isMessage);
    EXPECT_EQ(system.uuid, "s");
}

TEST(ClaudeConversationReader, SideChainsAreReadOnlyWhenAsked) {
    json line = user("helper prompt");
    line["isSidechain"] = true;
    // Unlike a meta line, a skipped side chain line gives nothing at all, not even its uuid.
    EXPECT_EQ(readLine(line.dump(), false), ConversationLine{});
    EXPECT_EQ(readLine(line.dump(), true).entries.size(), 1u);
}

TEST(ClaudeConversationReader, UnusableLinesGiveTheEmptyValue) {
    // Some of these are valid JSON of the wrong shape: an array, a string, a type that isn't read
    // and a type that isn't a string. The others are empty, not JSON or cut off before their
    // closing braces, and the last nests 600 arrays.
    const std::vector<std::string> lines{"",
                                         "not json",
                                         "[1,2]",
                                         "\"text\"",
                                         R"({"type":"summary","uuid":"x"})",
                                         R"({"type":5,"uuid":"x"})",
                                         R"({"type":"user","uuid":"x","message":{"content":"a")",
                                         std::string(600, '[') + std::string(600, ']')};
    for (const std::string& line : lines) {
        EXPECT_EQ(readLine(line), ConversationLine{}) << line.substr(0, 30);
    }
}

TEST(ClaudeConversationReader, TheFirstOfRepeatedMembersCounts) {
    // Written as raw text because a JSON object from the library holds one value for each name, so
    // the repetition would be gone before the reader saw it.
    const ConversationLine line = readLine(
        R"({"type":"user","type":"assistant","uuid":"first","uuid":"second","message":{"content":"hi","content":"bye"}})");
    EXPECT_EQ(line.uuid, "first");
    ASSERT_EQ(line.entries.size(), 1u);
    EXPECT_EQ(line.entries[0].kind, Entry::Kind(Entry::Prompt{"hi", false}));
}

TEST(ClaudeConversationReader, MembersItDoesNotReadChangeNothing) {
    json line = user("hi");
    const ConversationLine plain = readLine(line.dump());
    // A large member the reader has no use for must not change the result, nor count towards the
    // limits on text.
    line["toolUseResult"] = {{"file", {{"content", std::string(100'000, 'f')}}}};
    line["snapshot"] = json::array({1, 2, 3});
    EXPECT_EQ(readLine(line.dump()), plain);
    // The reader looks only where it reads: damage inside a member it skips
    // leaves the line readable, damage where it reads empties it.
    std::string elsewhere = line.dump();
    // The searched text is 12 characters long, so the word lands just inside the bracket and gives
    // [oops1,2,3].
    elsewhere.insert(elsewhere.find("\"snapshot\":[") + 12, "oops");
    EXPECT_EQ(readLine(elsewhere), plain);
    std::string inMessage = line.dump();
    // Here 14 characters cover the name and its value, which puts the stray commas right after
    // "hi", inside the message the reader does go through.
    inMessage.insert(inMessage.find("\"content\":\"hi\"") + 14, ",,");
    EXPECT_EQ(readLine(inMessage), ConversationLine{}) << inMessage;
}

TEST(ClaudeConversationReader, TextIsRepairedAndClipped) {
    // Bytes that are not UTF-8 keep the rest of the line.
    const ConversationLine broken =
        readLine("{\"type\":\"user\",\"message\":{\"content\":\"caf\xc3 ok\"}}");
    // Built by hand, since the library's dump throws on text that isn't valid UTF-8.
    ASSERT_EQ(broken.entries.size(), 1u);
    // The lone \xc3 announces a second byte that never comes. It alone is replaced by U+FFFD; the
    // space after it stays.
    EXPECT_EQ(broken.entries[0].kind, Entry::Kind(Entry::Prompt{"caf\xef\xbf\xbd ok", false}));

    // Exactly the limit for assistant text: this length passes unchanged, and one character more
    // is cut back to it with an ellipsis added.
    const std::string exact(65'536, 'a');
    const ConversationLine kept =
        readLine(assistant(json::array({{{"type", "text"}, {"text", exact}}})).dump());
    EXPECT_EQ(std::get<Entry::Prose>(kept.entries[0].kind).text, exact);
    const ConversationLine clipped =
        readLine(assistant(json::array({{{"type", "text"}, {"text", exact + "b"}}})).dump());
    EXPECT_EQ(std::get<Entry::Prose>(clipped.entries[0].kind).text, exact + "…");

    const ConversationLine output =
        readLine(user(json::array({{{"type", "tool_result"},
                                    {"tool_use_id", "t"},
                                    {"content", std::string(3000, 'o')}}}))
                     .dump());
    // Tool output has a much lower limit than prose: 3000 characters become the first 2048 and an
    // ellipsis.
    EXPECT_EQ(std::get<Entry::ToolResult>(output.entries[0].kind).result.output,
              std::string(2048, 'o') + "…");
}

}  // namespace
}  // namespace brimlatch::testing
