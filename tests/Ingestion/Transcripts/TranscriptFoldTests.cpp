/*
 * Drives TranscriptFold, which takes a transcript in chunks of any size, cuts it into lines,
 * parses them into items and folds those into one snapshot. A call to consume hands the completed
 * lines to a callback and tells whether they yielded items; the unfinished rest stays in
 * partialLine for the next call. Chunks must therefore reach the same fold in order. Most tests
 * use a stub parser to keep line cutting apart from record rules, and the last two run the real
 * parser over small transcripts.
 */
#include "Ingestion/Transcripts/TranscriptFold.hpp"

#include <gtest/gtest.h>

#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::testing {
namespace {

// A parser that turns every line into one assistant text, except lines that
// start with "-", which yield nothing.
TranscriptItems echo(std::string_view line) {
    if (line.starts_with("-")) {
        return {};
    }
    return {TranscriptItem::AssistantText{std::string(line)}};
}

// Keeps copies of the reported lines, because a string_view does not own its bytes. The callback
// from each() holds a pointer to the recorder, so the recorder has to outlive the consume call.
struct Recorder {
    std::vector<std::string> lines;
    TranscriptFold::EachLine each() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

TEST(TranscriptFold, HoldsPartialLinesUntilTheirLineFeed) {
    TranscriptFold fold(echo);
    Recorder seen;
    EXPECT_TRUE(fold.consume("one\ntw", seen.each()));
    EXPECT_EQ(seen.lines, std::vector<std::string>{"one"});
    EXPECT_EQ(fold.partialLine, "tw");
    // An empty chunk completes nothing and must not disturb the "tw" already held.
    EXPECT_FALSE(fold.consume("", seen.each()));
    EXPECT_EQ(fold.partialLine, "tw");
    EXPECT_FALSE(fold.consume("o and", seen.each()));
    EXPECT_EQ(fold.partialLine, "two and");
    EXPECT_TRUE(fold.consume(" more\n", seen.each()));
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"one", "two and more"}));
    EXPECT_EQ(fold.partialLine, "");
    // The snapshot counts changes of text, and the two lines differ, so both count.
    EXPECT_EQ(fold.snapshot.assistantTextCount, 2);
}

TEST(TranscriptFold, LineEdges) {
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        bool lastResult;
    };
    // UTF-8 is judged on whole lines, not on chunks: "caf\xc3" ends on a lead byte and becomes
    // valid once \xa9 arrives. A bad line is dropped alone, and the lines around it survive. The
    // overlong row spells a slash in two bytes and the surrogate row encodes U+D800, both
    // forbidden in UTF-8. Had either reached the stub parser, it would have produced an item and
    // the result would be true.
    const std::vector<Case> cases{
        {"carriage return stays", {"a\r\nb\r\n"}, {"a\r", "b\r"}, true},
        {"empty lines are lines", {"\n\n"}, {"", ""}, true},
        {"invalid UTF-8 dropped", {"ok\n\xff\xfe bad\nfine\n"}, {"ok", "fine"}, true},
        {"overlong form dropped", {"\xc0\xaf\n"}, {}, false},
        {"surrogate dropped", {"\xed\xa0\x80\n"}, {}, false},
        {"split inside a character", {"caf\xc3", "\xa9\n"}, {"caf\xc3\xa9"}, true},
        {"no items no change", {"-quiet\n"}, {"-quiet"}, false},
        {"no line feed", {"abc"}, {}, false},
    };
    for (const Case& c : cases) {
        TranscriptFold fold(echo);
        Recorder seen;
        bool result = false;
        for (const std::string& chunk : c.chunks) {
            // Overwritten on each pass, so lastResult speaks for the final chunk alone.
            result = fold.consume(chunk, seen.each());
        }
        EXPECT_EQ(seen.lines, c.lines) << c.name;
        EXPECT_EQ(result, c.lastResult) << c.name;
    }
}

// A tail zero-filled after a crash has no line feed for hundreds of
// megabytes: the fold holds at most one line's worth and says so once.
TEST(TranscriptFold, DropsLinesOverTheLimit) {
    constexpr std::size_t limit = TranscriptFold::lineLimit;
    const std::string nuls(limit + 1, '\0');
    struct Case {
        std::string name;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
        std::size_t reports;
    };
    // In the first row the line passes the limit over several chunks, and the x before its line
    // feed still belongs to it, so just a and b are seen. The row with "tail" shows the same for a
    // chunk that arrives after the line was given up. Two long lines in one fold still make a
    // single report. In the last row limit - 1 bytes plus one more reach the limit exactly, which
    // is allowed.
    const std::vector<Case> cases{
        {"long tail in chunks", {"a\n", nuls.substr(0, 65536), nuls, "x\nb\n"}, {"a", "b"}, 1},
        {"long line in one chunk", {nuls + "\nb\n"}, {"b"}, 1},
        {"long line ends the chunk", {"a\n" + nuls, "tail", "\nb\n"}, {"a", "b"}, 1},
        {"two long lines, one report", {nuls + "\n", nuls, "\nb\n"}, {"b"}, 1},
        {"a line at the limit is kept",
         {std::string(limit - 1, 'a'), "a\n"},
         {std::string(limit, 'a')},
         0},
    };
    for (const Case& c : cases) {
        std::size_t reports = 0;
        const DiagnosticSink old = setDiagnosticSink([&reports](std::string_view line) {
            // Other diagnostics may pass through the same sink, so the prefix picks out the ones
            // to count.
            reports += line.starts_with("transcript: ") ? 1 : 0;
        });
        TranscriptFold fold(echo);
        Recorder seen;
        for (const std::string& chunk : c.chunks) {
            fold.consume(chunk, seen.each());
            // Checked after each chunk, so the bound must hold in the middle of an oversized line
            // too, not just once it has ended.
            EXPECT_LE(fold.partialLine.size(), limit) << c.name;
        }
        // The sink refers to the local reports counter, so the old one goes back before that
        // counter leaves scope.
        setDiagnosticSink(old);
        EXPECT_EQ(seen.lines, c.lines) << c.name;
        EXPECT_EQ(reports, c.reports) << c.name;
    }
}

TEST(TranscriptFold, TurnClockNeverMovesBack) {
    TranscriptFold fold(echo, TranscriptActivity::claudeTurnEventDate);
    const std::string later = R"({"type":"user","timestamp":"2025-06-01T10:00:05Z"})";
    const std::string earlier = R"({"type":"assistant","timestamp":"2025-06-01T10:00:01Z"})";
    fold.consume("-" + later + "\n");                // no items, still timed
    EXPECT_FALSE(fold.snapshot.lastTurnActivityAt);  // the "-" makes it not JSON
    fold.consume(later + "\n" + earlier + "\n");
    // The line stamped 10:00:01 came after the one stamped 10:00:05, yet the clock stays at the
    // later time.
    EXPECT_EQ(fold.snapshot.lastTurnActivityAt, Date::fromUnixSeconds(1748772005));

    // A parser without items shows that the clock reads the raw line itself. The time moves
    // although consume returns false.
    TranscriptFold quiet([](std::string_view) { return TranscriptItems{}; },
                         TranscriptActivity::claudeTurnEventDate);
    EXPECT_FALSE(quiet.consume(later + "\n"));
    EXPECT_EQ(quiet.snapshot.lastTurnActivityAt, Date::fromUnixSeconds(1748772005));
}

TEST(TranscriptFold, ClaudeTranscriptFoldsIntoASnapshot) {
    const std::string transcript =
        R"({"type":"summary","summary":"old","leafUuid":"x"})"
        "\n"
        R"({"type":"user","uuid":"u1","timestamp":"2025-06-01T10:00:00.000Z","version":"2.1.3","message":{"role":"user","content":"Fix the failing test"}})"
        "\r\n"
        R"({"type":"assistant","uuid":"a1","timestamp":"2025-06-01T10:00:02.000Z","version":"2.1.3","message":{"id":"msg_1","model":"claude-sonnet-4-5","role":"assistant","content":[{"type":"tool_use","id":"toolu_1","name":"Bash","input":{"command":"ctest -R Fold","description":"Run the fold tests"}}],"usage":{"input_tokens":4,"cache_creation_input_tokens":2000,"cache_read_input_tokens":10000,"cache_creation":{"ephemeral_5m_input_tokens":2000,"ephemeral_1h_input_tokens":0}}}})"
        "\n"
        R"({"type":"user","uuid":"u2","timestamp":"2025-06-01T10:00:05.000Z","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"100% tests passed"}]}})"
        "\n"
        R"({"type":"assistant","uuid":"a2","timestamp":"2025-06-01T10:00:07.000Z","message":{"id":"msg_2","model":"claude-sonnet-4-5","role":"assistant","stop_reason":"end_turn","content":[{"type":"text","text":"All tests pass now."}],"usage":{"input_tokens":3,"cache_read_input_tokens":12100}}})"
        "\n"
        R"({"type":"ai-title","aiTitle":"Fix failing fold test","sessionId":"s"})"
        "\n";
    TranscriptFold fold(TranscriptParser::parse, TranscriptActivity::claudeTurnEventDate);
    // Fed in awkward pieces, it folds the same as whole.
    for (std::size_t at = 0; at < transcript.size(); at += 37) {
        // Pieces of 37 bytes cut through keys, values and line ends; substr shortens the last
        // piece to what is left.
        fold.consume(std::string_view(transcript).substr(at, 37));
    }
    const TranscriptSnapshot& s = fold.snapshot;
    EXPECT_EQ(s.lastPrompt, "Fix the failing test");
    // The description of the Bash call is preferred to its command.
    EXPECT_EQ(s.lastToolActivity, "Run the fold tests");
    EXPECT_EQ(s.lastAssistantText, "All tests pass now.");
    EXPECT_EQ(s.turnPhase, TurnPhase{TurnPhase::Ended{}});
    EXPECT_EQ(s.toolResultCount, 1);
    EXPECT_EQ(s.recentToolResultIDs, std::vector<std::string>{"toolu_1"});
    // The newest usage replaces the older one: 3 + 12100 = 12103, not added to the 12004 of the
    // first request.
    EXPECT_EQ(s.contextTokens, 12103);
    EXPECT_EQ(s.contextModel, "claude-sonnet-4-5");
    EXPECT_EQ(s.aiTitle, "Fix failing fold test");
    // The later records carry no version, which must not erase the known one.
    EXPECT_EQ(s.harnessVersion, "2.1.3");
    // The second request takes the time of the row before it, 10:00:05, because its own row stamp
    // is applied after it. It wrote nothing to the cache itself, so the 300 seconds come from the
    // five-minute write of the first request.
    EXPECT_EQ(s.promptCache, (PromptCache{Date::fromUnixSeconds(1748772005), 300, 12103}));
    EXPECT_EQ(s.lastTurnActivityAt, Date::fromUnixSeconds(1748772007));
    EXPECT_EQ(s.lastRowAt, Date::fromUnixSeconds(1748772007));
}

// A compaction writes its summary as a user record in the middle of a turn.
TEST(TranscriptFold, ACompactionKeepsThePromptAndTheTurnsFiles) {
    const std::string transcript =
        R"({"type":"user","message":{"role":"user","content":"Add the parser"}})"
        "\n"
        R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"Write","input":{"file_path":"/p/a.c","content":"x\ny\n"}}]}})"
        "\n"
        R"({"type":"user","isCompactSummary":true,"message":{"role":"user","content":"This session is being continued from a previous conversation."}})"
        "\n";
    TranscriptFold fold(TranscriptParser::parse);
    fold.consume(transcript);
    EXPECT_EQ(fold.snapshot.lastPrompt, "Add the parser");
    // The summary record must not count as a prompt: that would replace lastPrompt and clear the
    // turn's files. The content "x\ny\n" counts as two added lines.
    EXPECT_EQ(fold.snapshot.turnFiles, (std::vector<FileChange>{{"/p/a.c", 2, 0}}));
}

}  // namespace
}  // namespace brimlatch::testing
