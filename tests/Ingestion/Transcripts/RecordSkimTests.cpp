/*
 * Compares ways of reading one transcript line that must agree: skimming against a parse of the
 * whole line by the JSON library, and one combined read against separate reads of items and turn
 * time. Each line goes through both the Claude and the Codex readers, whichever agent it came
 * from. The seeds, a generated transcript and hand-written edge cases supply the lines. Where
 * skimming accepts more than the library does, the last test states both results explicitly.
 */
#include "Ingestion/Transcripts/RecordSkim.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"
#include "bench/RealisticTranscript.hpp"
#include "tests/Support/BuildPaths.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;

// A line as the Claude Code and the Codex readers see it.
struct Read {
    TranscriptItems items;
    std::optional<Date> turn;
    TranscriptItems codexItems;
    std::optional<Date> codexTurn;
    // Compares all four fields, so a difference in either reader's items or turn time fails the
    // check.
    friend bool operator==(const Read&, const Read&) = default;
};

Read skimming(std::string_view line) {
    return {TranscriptParser::parse(line), TranscriptActivity::claudeTurnEventDate(line),
            CodexTranscriptParser::parse(line), TranscriptActivity::codexTurnEventDate(line)};
}

Read wholeLine(std::string_view line) {
    // While this object lives, the same parse calls read the whole line through the library. It
    // needs a name: an unnamed temporary would be gone before skimming() runs. It ends on return,
    // so later calls skim again.
    const TranscriptRecord::WholeLineReading reference;
    return skimming(line);
}

// Skimming may accept a line that is broken only where nobody looks, and reads
// a lone surrogate escape as U+FFFD; on every line the JSON library's plain
// parse accepts, skimming and that parse give the same items and turn times.
void expectSameReading(std::string_view text, const std::string& source) {
    std::size_t start = 0;
    std::size_t compared = 0;
    while (start < text.size()) {
        // Without a further line feed, find() gives npos and min() turns that into the text's
        // size. For "a\nb" the lines start at 0 and 2; the second ends at 3, and start becomes 4,
        // which ends the loop. A final line feed adds no empty line.
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, feed - start);
        if (!nlohmann::json::parse(line, nullptr, false).is_discarded()) {
            EXPECT_EQ(skimming(line), wholeLine(line)) << source << " at " << start;
            ++compared;
        }
        start = feed + 1;
    }
    (void)compared;
}

TEST(RecordSkim, ReadsTheCommittedSeedsAsTheLibraryDoes) {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot() / "fuzz" / "seeds")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        // Binary mode keeps the bytes as stored, so carriage returns reach the readers unchanged.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        expectSameReading(text, entry.path().string());
        ++files;
    }
    // Without this check an empty seeds folder would pass with nothing compared.
    EXPECT_GT(files, 0u);
}

TEST(RecordSkim, ReadsARealisticTranscriptAsTheLibraryDoes) {
    expectSameReading(bench::RealisticTranscript(7).generate(8u << 20), "realistic transcript");
}

// The one-read path the tailers take gives what the parser and the turn
// clock give on their own, on every line, damaged or not.
void expectOneReadAsTwo(std::string_view text, const std::string& source) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, feed - start);
        // No line is filtered out here, unlike in expectSameReading: both sides use the same
        // skimming readers, so they must agree even on lines the library refuses.
        const auto claude = TranscriptParser::read(line);
        EXPECT_EQ(claude.items, TranscriptParser::parse(line)) << source << " at " << start;
        EXPECT_EQ(claude.turnAt, TranscriptActivity::claudeTurnEventDate(line))
            << source << " at " << start;
        const auto codex = CodexTranscriptParser::read(line);
        EXPECT_EQ(codex.items, CodexTranscriptParser::parse(line)) << source << " at " << start;
        EXPECT_EQ(codex.turnAt, TranscriptActivity::codexTurnEventDate(line))
            << source << " at " << start;
        start = feed + 1;
    }
}

TEST(RecordSkim, OneReadOfALineGivesItsItemsAndTurnTimeAsTwoReadsDo) {
    for (const auto& entry : fs::recursive_directory_iterator(sourceRoot() / "fuzz" / "seeds")) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            expectOneReadAsTwo(std::string{std::istreambuf_iterator<char>(in), {}},
                               entry.path().string());
        }
    }
    expectOneReadAsTwo(bench::RealisticTranscript(7).generate(8u << 20), "realistic transcript");
    // Damage only one of them looks at: a broken time leaves the Codex items,
    // a broken message leaves the Claude turn time.
    const std::string lines[] = {
        R"({"timestamp":"2026-01-02T03:04:05Z","type":"event_msg","payload":{"type":"task_started"}})",
        R"({"timestamp":{"broken":tru},"type":"turn_context","payload":{"model":"gpt-5"}})",
        R"({"type":"user","timestamp":"2026-01-02T03:04:05.000Z","message":{"role":"user","content":[tru]}})",
        R"({"type":"assistant","isSidechain":true,"timestamp":"2026-01-02T03:04:05.000Z","message":{"role":"assistant","content":[]}})",
    };
    for (const auto& line : lines) {
        expectOneReadAsTwo(line, line);
    }
    // Equality alone would also hold if both sides came back empty. These checks make sure the
    // undamaged half is really read: items despite the broken time, a turn time despite the broken
    // message, and a turn time on a sidechain line.
    EXPECT_FALSE(CodexTranscriptParser::read(lines[1]).items.empty());
    EXPECT_TRUE(TranscriptParser::read(lines[2]).turnAt.has_value());
    EXPECT_TRUE(TranscriptParser::read(lines[3]).turnAt.has_value());
}

// The lines where skimming leaves something out or hands the line back.
TEST(RecordSkim, EdgesOfSkimming) {
    // Stops right after "content": so that each case can put in its own value; tail then closes
    // the block, the message and the record and adds the time.
    const std::string result =
        R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":)";
    const std::string tail = R"(}]},"timestamp":"2025-06-01T10:00:00Z"})";
    struct Case {
        std::string what;
        std::string line;
    };
    const std::vector<Case> cases{
        {"a created task in a string", result + R"("Task #3 created successfully: fix it")" + tail},
        {"a created task in text parts split apart",
         result +
             R"([{"type":"text","text":"Tas"},{"type":"text","text":"k #4 created successfully"}])" +
             tail},
        {"a created task as an object", result + R"({"task":{"id":"9"}})" + tail},
        {"a created task spelt with escapes",
         result + R"("\u0054ask #5 created successfully")" + tail},
        {"an image", result + R"([{"type":"image","source":{"data":"iVBORw0KGgo="}}])" + tail},
        {"a repeated member",
         R"({"type":"user","type":"assistant","message":{"content":[{"type":"text","text":"hi"}]}})"},
        {"a repeated member inside the message",
         R"({"type":"assistant","message":{"stop_reason":"x","stop_reason":"end_turn","content":[]}})"},
        {"text after the object", R"({"type":"user","message":{"content":"hi"}} x)"},
        {"not an object", R"(["type","user"])"},
        {"an error where the reader looks", R"({"type":"user","message":{"content":"hi",}})"},
        {"sidechain", R"({"isSidechain":true,"type":"user","message":{"content":"hi"}})"},
        {"a Codex command output",
         R"({"type":"response_item","payload":{"type":"function_call_output","call_id":"c1","output":"ok"}})"},
        {"a Codex line without a payload", R"({"type":"agent_message","message":"done"})"},
        {"a Codex payload that is not an object",
         R"({"type":"event_msg","payload":[1],"message":"x","last_agent_message":"y"})"},
        {"a Codex turn end",
         R"({"timestamp":"2025-06-01T10:00:00Z","type":"event_msg","payload":{"type":"task_complete","last_agent_message":"Done"}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skimming(c.line), wholeLine(c.line)) << c.what;
    }
    // Equality would hold even if both readings missed the task, so the count is fixed here. It
    // relies on the created task in a string staying first in the table.
    EXPECT_EQ(skimming(cases[0].line).items.size(), 4u) << "the created task is found";

    // A lone surrogate reads as U+FFFD, where the library refuses the line.
    const std::string surrogate =
        R"({"type":"user","message":{"role":"user","content":"caf\ud83d"}})";
    // The three bytes are U+FFFD in UTF-8, so the prompt keeps "caf" and loses just the broken
    // escape. expectSameReading skips such a line because the library refuses it, so it is checked
    // here.
    EXPECT_EQ(skimming(surrogate).items,
              TranscriptItems{TranscriptItem::UserPrompt{"caf\xef\xbf\xbd"}});
    EXPECT_TRUE(wholeLine(surrogate).items.empty());

    // Broken only where nobody looks: skimming reads the record, the
    // library refuses it.
    const std::string damaged =
        R"({"type":"user","toolUseResult":{"stdout":[1,,2]},"message":{"role":"user","content":"run it"}})";
    // The double comma sits in toolUseResult, which skimming passes over on its way to the
    // message.
    EXPECT_EQ(skimming(damaged).items, TranscriptItems{TranscriptItem::UserPrompt{"run it"}});
    EXPECT_TRUE(wholeLine(damaged).items.empty());
}

}  // namespace
}  // namespace brimlatch::testing
