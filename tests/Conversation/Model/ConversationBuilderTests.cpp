/*
 * Checks how the flat list of entries read from a transcript becomes the blocks of a conversation,
 * and that the incremental build gives the same blocks as a build from nothing. Small makers
 * produce entries whose offset fixes both their id and their date, and describe turns blocks into
 * one line of text to compare. Some tests go through the transcript readers first, to check line
 * counts and repeated answers. The incremental ones move a window over a long scripted session and
 * compare one IncrementalBlocks object with ConversationBuilder::blocks after each move.
 */
#include "Conversation/Model/ConversationBuilder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include <nlohmann/json.hpp>

#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/CodexConversationReader.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"

namespace brimlatch::testing {
namespace {

using nlohmann::json;
using Entry = ConversationEntry;
using Block = ConversationBlock;

// Entries are made at offset n, index 0, dated n seconds after a fixed start
// unless said otherwise.
const Date start = Date::fromUnixSeconds(1'700'000'000);

// at is added to the offset and does not replace it: offset 3 with at 10 is dated 13 s after
// start. An empty at leaves the entry undated. The offset and index also make the block's id, so
// offset 2 gives 2-0.
Entry entry(std::uint64_t offset, Entry::Kind kind, std::optional<double> at = 0) {
    return Entry{
        {offset, 0},
        at ? std::optional<Date>(start.adding(*at + static_cast<double>(offset))) : std::nullopt,
        std::move(kind),
        std::nullopt};
}
Entry prompt(std::uint64_t offset, std::string text = "do it") {
    return entry(offset, Entry::Prompt{std::move(text), false});
}
Entry prose(std::uint64_t offset, std::string text = "words") {
    return entry(offset, Entry::Prose{std::move(text), false});
}
Entry tool(std::uint64_t offset, const std::string& name, json input, std::string id) {
    return entry(offset, Entry::Tool{ToolCall::make(name, input, id)});
}
// Without an id the call gets r and its offset, r2 at offset 2, so that results made for other
// calls do not join it by accident.
Entry read(std::uint64_t offset, std::string id = "") {
    return tool(offset, "Read", {{"file_path", "/p/a.c"}},
                id.empty() ? "r" + std::to_string(offset) : id);
}
Entry edit(std::uint64_t offset, std::string id, std::string path = "/p/a.c") {
    return tool(offset, "Edit", {{"file_path", path}, {"old_string", "a"}, {"new_string", "b\nc"}},
                id);
}
// callID is what ties a result to its call, wherever it stands later in the list. The 3.0 is the
// reported length, which a helper takes as its duration.
Entry result(std::uint64_t offset, std::string callID, std::string output = "ok",
             bool isError = false) {
    return entry(offset, Entry::ToolResult{std::move(callID),
                                           {std::move(output), isError, 3.0, std::nullopt}});
}
Entry ended(std::uint64_t offset) {
    return entry(offset, Entry::TurnEnded{std::nullopt});
}

// Each block as "kind id", inner blocks of a worked summary in brackets.
std::string describe(const Block& block);
std::string describe(const std::vector<Block>& blocks) {
    std::string text;
    for (const Block& block : blocks) {
        text += (text.empty() ? "" : ", ") + describe(block);
    }
    return text;
}
std::string describe(const Block& block) {
    // Indexed by the position of the alternative in the block's variant, so the names must follow
    // the variant's order, and a new alternative needs its name at the same place.
    const char* names[] = {"start", "time",    "prompt", "prose", "planText", "thinking", "work",
                           "plan",  "helpers", "worked", "files", "divider",  "failed",   "live"};
    std::string text = std::string(names[block.value.index()]) + " " + block.id();
    if (const auto* worked = block.as<Block::Worked>()) {
        text += " [" + describe(worked->inner) + "]";
    }
    return text;
}

// An agent in the middle of a turn. With this state the last unanswered call is shown as a live
// block instead of joining the work before it.
ConversationLiveState working() {
    ConversationLiveState live;
    live.isUnderway = true;
    live.isWorking = true;
    return live;
}

TEST(ConversationBuilder, ShapesTurnsIntoBlocks) {
    const json todos = {{"todos", {{{"content", "Build"}, {"status", "in_progress"}}}}};
    const json noTodos = {{"todos", json::array()}};
    // An agent waiting for an answer: isAsking without isWorking, which keeps the last open call
    // out of the blocks.
    ConversationLiveState asking;
    asking.isUnderway = true;
    asking.isAsking = true;
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        bool reachedStart;
        ConversationLiveState live;
        std::string expected;
    };
    // The numbers in an id are an entry's offset and index, and a block made of several entries is
    // named after the first. The helper calls at 2 and 3 give helpers-2-0; in the compaction case
    // the calls at 2 and 4 go under worked-2-0 and the divider from 3 moves in front of it. The
    // time before the first prompt shows because those cases do not reach the transcript's start.
    const std::vector<Case> cases{
        {"nothing read, at the start", {}, true, {}, "start start"},
        {"nothing read", {}, false, {}, ""},
        {"a result joins its call; an unmatched one is dropped",
         {prompt(1), read(2, "t"), result(3, "t"), result(4, "nobody"), prose(5), ended(6)},
         false,
         {},
         "time time-1-0, prompt 1-0, worked worked-2-0 [work 2-0], prose 5-0"},
        {"prose alone has no summary",
         {prompt(1), prose(2), prose(3), ended(4)},
         false,
         {},
         "time time-1-0, prompt 1-0, prose 2-0, prose 3-0"},
        {"a compaction inside the work comes first",
         {prompt(1), read(2), entry(3, Entry::Compacted{"s"}), read(4), prose(5), ended(6)},
         false,
         {},
         "time time-1-0, prompt 1-0, divider 3-0, worked worked-2-0 [work 2-0, work 4-0], prose "
         "5-0"},
        {"the call running now",
         {prompt(1), read(2), read(3)},
         false,
         working(),
         "time time-1-0, prompt 1-0, work 2-0, live live-3-0"},
        {"prose after the call: nothing runs",
         {prompt(1), read(2), prose(3)},
         false,
         working(),
         "time time-1-0, prompt 1-0, work 2-0, prose 3-0"},
        {"the question waiting is left out",
         {prompt(1), read(2), read(3)},
         false,
         asking,
         "time time-1-0, prompt 1-0, work 2-0"},
        {"helpers share one block",
         {prompt(1), tool(2, "Task", {{"description", "a"}, {"subagent_type", "x"}}, "h1"),
          tool(3, "Task", {{"description", "b"}}, "h2"), prose(4)},
         false,
         working(),
         "time time-1-0, prompt 1-0, helpers helpers-2-0, prose 4-0"},
        {"a plan without steps shows nothing",
         {prompt(1), tool(2, "TodoWrite", noTodos, "p")},
         false,
         working(),
         "time time-1-0, prompt 1-0"},
        {"only the first plan call shows the plan",
         {prompt(1), tool(2, "TodoWrite", todos, "p1"), read(3), tool(4, "TodoWrite", todos, "p2")},
         false,
         working(),
         "time time-1-0, prompt 1-0, plan plan-2-0, live live-3-0"},
        {"work, an interruption and a failure",
         {prompt(1), edit(2, "e"), result(3, "e"), entry(4, Entry::Interrupted{}), prose(5),
          entry(6, Entry::Failed{"boom"})},
         false,
         {},
         "time time-1-0, prompt 1-0, worked worked-2-0 [work 2-0], prose 5-0, files files-2-0, "
         "divider 4-0, failed 6-0"},
        {"a turn the machine started, then a rewind",
         {entry(1, Entry::TurnStarted{}), prose(2), entry(3, Entry::Rewound{2}), prompt(4)},
         true,
         {},
         "start start, prose 2-0, divider 3-0, prompt 4-0"},
        {"two compactions are one divider",
         {entry(1, Entry::Compacted{std::nullopt}), entry(2, Entry::Compacted{"later"})},
         false,
         {},
         "divider 1-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(ConversationBuilder::blocks(c.entries, c.reachedStart, c.live, false)),
                  c.expected)
            << c.what;
    }
}

// Ids must not change under a view that follows blocks by them. Call 3 is live-3-0 while it runs;
// by the end of the turn it has joined work 2-0, which keeps its id inside worked-2-0. The time
// and the prompt keep theirs throughout.
TEST(ConversationBuilder, IdentifiersStayWhileTheTailGrows) {
    std::vector<Entry> entries{prompt(1), read(2, "a"), read(3, "b")};
    const auto live = ConversationBuilder::blocks(entries, false, working(), false);
    EXPECT_EQ(describe(live), "time time-1-0, prompt 1-0, work 2-0, live live-3-0");
    entries.push_back(result(4, "b"));
    entries.push_back(prose(5));
    entries.push_back(ended(6));
    const auto done = ConversationBuilder::blocks(entries, false, working(), false);
    EXPECT_EQ(describe(done), "time time-1-0, prompt 1-0, worked worked-2-0 [work 2-0], prose 5-0");
    // Rebuilt from the same entries, nothing changes.
    EXPECT_EQ(ConversationBuilder::blocks(entries, false, working(), false), done);
}

TEST(ConversationBuilder, TurnTimesAfterAQuarterHourOfQuiet) {
    // The second prompt is dated gap - 1 + 3 seconds after start, which is gap seconds after the
    // prose at 2 s. So 899 gives no time, while 900, the limit itself, does.
    for (const auto& [gap, shows] : {std::pair{899.0, false}, std::pair{900.0, true}}) {
        const std::vector<Entry> entries{prompt(1), prose(2),
                                         entry(3, Entry::Prompt{"again", false}, gap - 1)};
        const std::string text = describe(ConversationBuilder::blocks(entries, true, {}, false));
        EXPECT_EQ(text.find("time-3-0") != std::string::npos, shows) << gap;
        // The first turn of a transcript read from its start shows no time.
        EXPECT_EQ(text.find("time-1-0"), std::string::npos);
    }
}

TEST(ConversationBuilder, ThinkingTakesItsLengthFromTheLastDatedEntry) {
    // Offset and shift add up: 2 + 11 and 3 + 10 both land at 13 s, and the prompt is at 1 s.
    const std::vector<Entry> later{prompt(1), entry(2, Entry::Thinking{"hmm", std::nullopt}, 11),
                                   entry(3, Entry::Thinking{std::nullopt, std::nullopt}, 10)};
    const auto blocks = ConversationBuilder::blocks(later, false, working(), false);
    // Both thinking entries end up in this last block; the second has no text to add.
    const auto* thinking = blocks.back().as<Block::Thinking>();
    ASSERT_TRUE(thinking);
    // 12 s after the prompt; the second, at the same instant, has none.
    EXPECT_EQ(thinking->duration, 12.0);
    EXPECT_EQ(thinking->text, "hmm");
}

TEST(ConversationBuilder, JoinedProseLinesAreOneParagraph) {
    const std::vector<Entry> entries{prose(1, "first"), prose(2, "second")};
    // With the last argument on, the two entries become one block that takes the id of the first,
    // 1-0, and joins the texts with a line feed.
    const auto blocks = ConversationBuilder::blocks(entries, false, {}, true);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], (Block{Block::Prose{"1-0", "first\nsecond"}}));
}

TEST(ConversationBuilder, WorkedSummariesAndChangedFiles) {
    const std::vector<Entry> entries{
        prompt(10),
        read(11),
        edit(12, "e1"),
        result(13, "e1"),
        edit(14, "e2"),
        result(15, "e2"),
        edit(16, "e3", "/p/b.c"),
        result(17, "e3", "denied", true),
        tool(18, "Task", {{"description", "check"}}, "h"),
        result(19, "h", "All good\nmore"),
        prose(20, "Done"),
        entry(21, Entry::TurnEnded{42.0}),
    };
    // The blocks are time, prompt, worked, prose and files, hence the positions 2 and 4 below.
    // Were the transcript's start reached, a start block would be expected in place of the time.
    const auto blocks = ConversationBuilder::blocks(entries, false, {}, false);
    const auto* worked = blocks.at(2).as<Block::Worked>();
    ASSERT_TRUE(worked);
    EXPECT_EQ(worked->summary, (WorkedSummary{42.0, "read 1 file, edited 2 files", false}));
    // An edit here swaps one line for two, so the two edits of /p/a.c make 4 added and 2 removed.
    // /p/b.c is absent because the one edit of it came back as an error.
    const auto* files = blocks.at(4).as<Block::FilesChanged>();
    ASSERT_TRUE(files);
    // The failed edit changed nothing.
    EXPECT_EQ(files->files, (std::vector<FileChange>{{"/p/a.c", 4, 2}}));
    EXPECT_EQ(files->at, start.adding(21));
    // Inside the summary the helpers follow the work. A helper's result is the first line of what
    // came back, and its duration is the 3.0 that result() reports.
    const auto* helpers = worked->inner.at(1).as<Block::Helpers>();
    ASSERT_TRUE(helpers);
    EXPECT_EQ(helpers->helpers.at(0).state, Helper::State::done);
    EXPECT_EQ(helpers->helpers.at(0).result, "All good");
    EXPECT_EQ(helpers->helpers.at(0).duration, 3.0);

    // Without a reported length, from the prompt to the last dated entry.
    std::vector<Entry> unreported(entries.begin(), entries.end() - 1);
    // The prompt is dated 10 s and this end 30 s, so the length worked out is 20 s.
    unreported.push_back(ended(30));
    EXPECT_EQ(ConversationBuilder::blocks(unreported, false, {}, false)
                  .at(2)
                  .as<Block::Worked>()
                  ->summary.duration,
              20.0);
}

// Calls read from Cursor, Gemini and Qwen lines know no path, only an
// activity line: they are not files.
TEST(ConversationBuilder, ChangedFilesOnlyFromPathsInTheInput) {
    // Makes a call by hand with a target but no input, unlike ToolCall::make below, which is given
    // the input that holds the path.
    const auto itemCall = [](const char* name, const char* activity, ToolCall::Kind kind) {
        ToolCall call;
        call.name = name;
        call.kind = kind;
        call.target = activity;
        return call;
    };
    const std::vector<ToolCall> calls{
        itemCall("Write", "Write t.test.ts", ToolCall::Kind::write),
        itemCall("StrReplace", "StrReplace", ToolCall::Kind::edit),
        ToolCall::make("Write", {{"file_path", "/p/t.ts"}, {"content", "a\nb\n"}}, "w1"),
    };
    // The line feed that closes the content opens no third line, so the written file counts 2
    // lines added, and with no old text 0 removed.
    EXPECT_EQ(ConversationBuilder::changedFiles(calls),
              (std::vector<FileChange>{{"/p/t.ts", 2, 0}}));
}

// Lines of ten characters and a line feed, "L" and a number, up to exactly
// `size` characters; the last line is cut short to fit.
std::vector<std::string> linesOfSize(std::size_t size) {
    std::vector<std::string> lines;
    std::size_t length = 0;
    for (int n = 0; length < size; ++n) {
        // Adding 1'000'000'000 and dropping the leading 1 pads the number to nine digits, so full
        // lines have equal length and no two are alike.
        std::string line = "L" + std::to_string(1'000'000'000 + n).substr(1);
        const std::size_t room = size - length - (lines.empty() ? 0 : 1);
        line.resize(std::min(line.size(), room));
        length += line.size() + (lines.empty() ? 0 : 1);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : "\n") + lines[i];
    }
    return text;
}

// The card (the turn's files of the transcript snapshot) and the page (the
// files-changed card) count an edit's lines from what the agent wrote, not
// from the texts clipped for showing.
TEST(ConversationBuilder, EditLinesAreCountedFromTheWholeTexts) {
    struct Change {
        const char* what;
        std::int64_t added;
        std::int64_t removed;
        void (*apply)(std::vector<std::string>&);
    };
    // The new lines match none of the numbered old ones, so a comparison by lines has to come to
    // exactly these counts.
    const Change changes[] = {
        {"the last two lines replaced", 2, 2,
         [](std::vector<std::string>& lines) {
             lines[lines.size() - 1] = "new last";
             lines[lines.size() - 2] = "new before";
         }},
        {"fifty lines inserted in the middle", 50, 0,
         [](std::vector<std::string>& lines) {
             const std::vector<std::string> inserted(50, "inserted");
             lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 2),
                          inserted.begin(), inserted.end());
         }},
    };
    for (const std::size_t size : {std::size_t{4'000}, std::size_t{4'001}, std::size_t{200'000}}) {
        for (const Change& change : changes) {
            const std::vector<std::string> before = linesOfSize(size);
            std::vector<std::string> after = before;
            change.apply(after);
            const std::string oldText = joinedLines(before);
            ASSERT_EQ(oldText.size(), size);
            // One assistant line with a single Edit call takes both roads below: through the
            // transcript parser into the card's snapshot, and through the conversation reader into
            // the calls given to changedFiles. Both must come to the same expected list.
            const json line = {{"type", "assistant"},
                               {"uuid", "a1"},
                               {"message",
                                {{"id", "msg_1"},
                                 {"role", "assistant"},
                                 {"content",
                                  {{{"type", "tool_use"},
                                    {"id", "t1"},
                                    {"name", "Edit"},
                                    {"input",
                                     {{"file_path", "/p/big.txt"},
                                      {"old_string", oldText},
                                      {"new_string", joinedLines(after)}}}}}}}}};
            const std::vector<FileChange> expected{{"/p/big.txt", change.added, change.removed}};
            const std::string what = std::to_string(size) + " characters, " + change.what;

            TranscriptSnapshot card;
            for (const TranscriptItem& item : TranscriptParser::parse(line.dump())) {
                card.apply(item);
            }
            EXPECT_EQ(card.turnFiles, expected) << "card: " << what;

            std::vector<ToolCall> calls;
            for (const Entry& entry :
                 ClaudeConversationReader(false).read(line.dump(), 0).entries) {
                if (const auto* use = std::get_if<Entry::Tool>(&entry.kind)) {
                    calls.push_back(use->call);
                }
            }
            EXPECT_EQ(ConversationBuilder::changedFiles(calls), expected) << "page: " << what;
        }
    }
}

// An older rollout writes an answer as an event and as a response item; the
// same words in another turn are another answer.
TEST(ConversationBuilder, AnOlderCodexAnswerShowsOnce) {
    // The user messages mark off three turns. In the first the event comes before the response
    // item and in the third after it, with different white space around the words, and both times
    // one answer shows. The second turn's answer stands although its words are those of the first,
    // and the last line stays because its words differ.
    const CodexConversationReader reader(true);
    const std::vector<std::string> lines{
        R"({"type":"event_msg","payload":{"type":"user_message","message":"first"}})",
        R"({"type":"event_msg","payload":{"type":"agent_message","message":"Done."}})",
        R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"Done.\n"}]}})",
        R"({"type":"event_msg","payload":{"type":"user_message","message":"second"}})",
        R"({"type":"event_msg","payload":{"type":"agent_message","message":"Done."}})",
        R"({"type":"event_msg","payload":{"type":"user_message","message":"third"}})",
        R"({"type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":"Done."}]}})",
        R"({"type":"event_msg","payload":{"type":"agent_message","message":" Done. "}})",
        R"({"type":"event_msg","payload":{"type":"agent_message","message":"And more."}})",
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (Entry& entry : reader.read(lines[i], i).entries) {
            entries.push_back(std::move(entry));
        }
    }
    std::vector<std::string> prose;
    for (const Block& block : ConversationBuilder::blocks(entries, true, {}, false)) {
        if (const auto* p = block.as<Block::Prose>()) {
            prose.push_back(p->text);
        }
    }
    EXPECT_EQ(prose, (std::vector<std::string>{"Done.", "Done.", "Done.", "And more."}));
}

// Entries as a long session gives them, one at a time: turns with and
// without prompts, thinking, calls whose results come late (some in a later
// turn), plans, helpers, prose, compactions, failures and interruptions.
std::vector<Entry> session(std::uint64_t count) {
    const json todos = {{"todos", {{{"content", "Fix it"}, {"status", "in_progress"}}}}};
    std::vector<Entry> entries;
    // Ids of the calls still without a result, oldest first. A round of 17 opens three (at 3, 4
    // and 6) and answers two (at 7 and 11), so the queue grows by one a round and results come
    // ever later: c3 and c4 are answered at 7 and 11, but c6 only at 24, in a later turn.
    std::vector<std::string> open;
    // n gives both the offset and the kind. The queue is not empty when a result is due, so each n
    // adds one entry, and the entry at index i has offset i + 1.
    for (std::uint64_t n = 1; entries.size() < count; ++n) {
        const std::string id = "c" + std::to_string(n);
        switch (n % 17) {
            case 0:
                entries.push_back(entry(n, Entry::TurnStarted{}));
                break;
            case 1:
                entries.push_back(prompt(n, "step " + std::to_string(n)));
                break;
            case 2:
                entries.push_back(entry(n, Entry::Thinking{"hm", std::nullopt}));
                break;
            case 3:
                entries.push_back(read(n, id));
                open.push_back(id);
                break;
            case 4:
                // Three paths take turns, /p/1 at 4, /p/0 at 21 and /p/2 at 38, so the same file
                // comes back in later turns.
                entries.push_back(edit(n, id, "/p/" + std::to_string(n % 3)));
                open.push_back(id);
                break;
            case 5:
                entries.push_back(tool(n, "TodoWrite", todos, id));
                break;
            case 6:
                entries.push_back(tool(n, "Task", {{"description", "check"}}, id));
                open.push_back(id);
                break;
            case 7:
            case 11:
                if (!open.empty()) {
                    entries.push_back(result(n, open.front(), "done", n % 22 == 7));
                    open.erase(open.begin());
                }
                break;
            case 8:
                // With the prose of the next n this makes two in a row, which become one paragraph
                // when prose is joined.
                entries.push_back(prose(n, "looking"));
                break;
            case 9:
                entries.push_back(prose(n, "still looking"));
                break;
            case 10:
                entries.push_back(entry(n, Entry::Compacted{std::nullopt}, std::nullopt));
                break;
            case 12:
                entries.push_back(ended(n));
                break;
            case 13:
                entries.push_back(prompt(n, "more"));
                break;
            case 14:
                entries.push_back(entry(n, Entry::Failed{"overloaded"}));
                break;
            case 15:
                entries.push_back(entry(n, Entry::Interrupted{}));
                break;
            default:
                // An even n puts the end 2000 s ahead, so dates do not just rise through the list:
                // the end at 16 is dated 2016 s, and the entry after it is back at 17 s. At 33 the
                // date follows the offset again.
                entries.push_back(entry(n, Entry::TurnEnded{3.0}, n % 2 ? 0.0 : 2000.0));
                break;
        }
    }
    return entries;
}

// The incremental blocks are the blocks, whatever arrives and whatever the
// live state does meanwhile.
TEST(ConversationBuilder, IncrementalBlocksAreTheBlocks) {
    const std::vector<Entry> all = session(400);
    for (const bool joins : {false, true}) {
        // One object lives through the whole run, so each call starts from what the last one left.
        // The static blocks() is given the same list whole and serves as the reference.
        ConversationBuilder::IncrementalBlocks incremental;
        std::vector<Entry> shown;
        ConversationLiveState live;
        for (std::size_t i = 0; i < all.size(); ++i) {
            shown.push_back(all[i]);
            // The periods 5, 3 and 7 share no factor, so within 105 steps the three flags go
            // through all eight combinations, including working while not underway, as at i = 5.
            live.isUnderway = i % 5 != 0;
            live.isWorking = i % 3 != 0;
            live.isAsking = i % 7 == 0;
            // The five come from the front of all, where shown itself still begins, so from here
            // their positions occur twice in the list.
            if (i == 90) {
                // An older page arrives in front.
                shown.insert(shown.begin(), all.begin(), all.begin() + 5);
            }
            if (i == 200) {
                // Entries let go of at the end come back as they are read again.
                shown.erase(shown.end() - 3, shown.end());
            }
            // A full model lets go of its oldest entries as new ones arrive:
            // one or two at a time, and once a long stretch of turns.
            if (i >= 300 && i % 3 != 1) {
                // Six steps push six entries and drop six, so the window keeps about its size: 300
                // and 302 drop one each, 303 and 305 two each, 301 and 304 none.
                shown.erase(shown.begin(), shown.begin() + 1 + std::ptrdiff_t(i % 2));
            }
            if (i == 350) {
                shown.erase(shown.begin(), shown.begin() + 40);
            }
            // Turns true at 91 and false again at 300, so the object also meets a start that
            // appears and goes while it holds blocks built without it.
            const bool reachedStart = i > 90 && i < 300;
            ASSERT_EQ(incremental.blocks(shown, reachedStart, live, joins),
                      ConversationBuilder::blocks(shown, reachedStart, live, joins))
                << "after entry " << i << (joins ? " joining prose" : "");
        }
    }
}

// Pages read backwards from the end, put in front one by one, give the
// blocks the whole of them gives, and so does a full model letting go of
// its oldest entries while new ones arrive.
TEST(ConversationBuilder, IncrementalBlocksFollowPagesInFrontAndAWindowThatMoves) {
    const std::vector<Entry> all = session(400);
    for (const std::size_t page : {9u, 60u}) {
        for (const bool joins : {false, true}) {
            ConversationBuilder::IncrementalBlocks incremental;
            const ConversationLiveState live = working();
            // Of the 400 entries the window first shows 300 to 339. That leaves 300 older ones for
            // the pages and 60 newer ones for the second half.
            std::size_t first = all.size() - 100;
            std::vector<Entry> shown(all.begin() + std::ptrdiff_t(first), all.end() - 60);
            while (true) {
                const bool reachedStart = first == 0;
                ASSERT_EQ(incremental.blocks(shown, reachedStart, live, joins),
                          ConversationBuilder::blocks(shown, reachedStart, live, joins))
                    << "from entry " << first << " in pages of " << page;
                if (reachedStart) {
                    break;
                }
                // The condition keeps the unsigned subtraction from wrapping. Pages of 9 go from
                // 300 down to 3 in 33 steps, and one more brings the last 3; pages of 60 reach 0
                // in five.
                const std::size_t older = first > page ? first - page : 0;
                shown.insert(shown.begin(), all.begin() + std::ptrdiff_t(older),
                             all.begin() + std::ptrdiff_t(first));
                first = older;
            }
            // Full: each new entry lets go of the oldest one or two.
            for (std::size_t next = all.size() - 60; next < all.size(); ++next) {
                // The 60 pushes drop 90 entries between them, so the window shrinks from 400 - 60
                // = 340 to 310. Entry 0 goes with the first push, which is why the start counts as
                // not reached from here.
                shown.push_back(all[next]);
                shown.erase(shown.begin(), shown.begin() + 1 + std::ptrdiff_t(next % 2));
                ASSERT_EQ(incremental.blocks(shown, false, live, joins),
                          ConversationBuilder::blocks(shown, false, live, joins))
                    << "after entry " << next << " in pages of " << page;
            }
        }
    }
}

// A window over a long session moved at random as the page moves it:
// entries arrive at the end (a full window letting go of its oldest ones),
// older pages of any size come in front, a stretch of the oldest turns goes,
// the last entries are read again. After every move the blocks are those a
// build of the window from nothing gives, and a block that kept its stamp is
// the block it was: the page keeps that block's row without looking at it.
TEST(ConversationBuilder, IncrementalBlocksFollowAWindowMovedAtRandom) {
    const std::vector<Entry> all = session(500);
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        // The standard fixes this generator's numbers for a given seed, and the plain remainder
        // avoids the library's distributions, whose results may differ between implementations. A
        // seed and step named in a failure therefore come up again.
        std::mt19937 random(seed);
        const auto below = [&](std::size_t bound) {
            return bound == 0 ? 0 : std::size_t(random() % bound);
        };
        const bool joins = seed % 2 == 0;
        ConversationBuilder::IncrementalBlocks incremental;
        // The window runs from first up to, but not including, last. It starts somewhere between
        // 300 and 458, and the moves below keep first under last and last at 500 or less, so it
        // holds at least one entry.
        std::size_t first = 300 + below(100);
        std::size_t last = first + 20 + below(40);
        ConversationLiveState live = working();
        std::map<std::uint64_t, Block> stamped;
        for (int step = 0; step < 130; ++step) {
            std::string move;
            switch (below(6)) {
                case 0:
                case 1: {
                    const std::size_t count = std::min(all.size() - last, 1 + below(3));
                    last += count;
                    move = "appended " + std::to_string(count);
                    if (below(2) == 0 && last - first > 3) {
                        const std::size_t gone = 1 + below(2);
                        first += gone;
                        move += " and let go of " + std::to_string(gone);
                    }
                    break;
                }
                case 2: {
                    // Within a few pages: the window stays cheap to build whole.
                    const std::size_t room = last - first < 160 ? 160 - (last - first) : 0;
                    // Three limits apply: the entries still in front, the room in the window and a
                    // random page of 1 to 80. With 150 entries shown the room is 10; at 160 or
                    // more it is 0 and nothing moves.
                    const std::size_t count = std::min({first, room, 1 + below(80)});
                    first -= count;
                    move = "put " + std::to_string(count) + " in front";
                    break;
                }
                case 3: {
                    const std::size_t count = std::min(last - first - 1, 1 + below(40));
                    first += count;
                    move = "let go of the oldest " + std::to_string(count);
                    break;
                }
                case 4: {
                    const std::size_t count = std::min(last - first - 1, 1 + below(3));
                    // Moves the end back by at most all but one entry; later appends take the same
                    // entries up again with the same ids.
                    last -= count;
                    move = "read the last " + std::to_string(count) + " again";
                    break;
                }
                default:
                    live.isUnderway = below(3) != 0;
                    // Working and asking exclude each other here, and one of the two holds exactly
                    // while the turn is underway.
                    live.isWorking = live.isUnderway && below(2) == 0;
                    live.isAsking = live.isUnderway && !live.isWorking;
                    move = "changed the live state";
                    break;
            }
            const std::vector<Entry> shown(all.begin() + std::ptrdiff_t(first),
                                           all.begin() + std::ptrdiff_t(last));
            const bool reachedStart = first == 0;
            const std::string where = "seed " + std::to_string(seed) + ", step " +
                                      std::to_string(step) + " (" + move + "), entries " +
                                      std::to_string(first) + " to " + std::to_string(last);
            const std::vector<Block>& blocks = incremental.blocks(shown, reachedStart, live, joins);
            const std::vector<Block> whole =
                ConversationBuilder::blocks(shown, reachedStart, live, joins);
            // The form with both ends takes lists of different length: they are equal if both
            // iterators reach their end, and otherwise the iterators point at the first
            // difference, which the message names by block id.
            const auto differs =
                std::mismatch(blocks.begin(), blocks.end(), whole.begin(), whole.end());
            ASSERT_TRUE(differs.first == blocks.end() && differs.second == whole.end())
                << where << ": " << blocks.size() << " blocks against " << whole.size()
                << ", the first that differs at " << (differs.first - blocks.begin()) << ": "
                << (differs.first == blocks.end() ? "none" : differs.first->id()) << " against "
                << (differs.second == whole.end() ? "none" : differs.second->id());
            // Read after blocks(), because the stamps belong to the list just built, one for each
            // block in the same order.
            const std::vector<std::uint64_t>& stamps = incremental.stamps();
            ASSERT_EQ(stamps.size(), blocks.size()) << where;
            std::map<std::uint64_t, Block> now;
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                ASSERT_TRUE(now.emplace(stamps[i], blocks[i]).second)
                    << where << ": block " << i << " shares its stamp";
                // Looks up the step before and no further back. A stamp not found there belongs to
                // a block that is new or was rebuilt, which may differ freely.
                if (const auto before = stamped.find(stamps[i]); before != stamped.end()) {
                    ASSERT_EQ(blocks[i], before->second)
                        << where << ": block " << i << " changed but kept its stamp";
                }
            }
            stamped = std::move(now);
        }
    }
}

TEST(ConversationBuilder, RunningHelpersShowTheirLiveActivity) {
    ConversationLiveState live = working();
    SubagentRun run;
    // The run is matched to its call by the job, which equals the description of the first call.
    // The second call has no run of that name and so shows no activity.
    run.job = "scan";
    run.activity = "Reading a.c";
    live.helpers.push_back(run);
    const std::vector<Entry> entries{prompt(1), tool(2, "Task", {{"description", "scan"}}, "h"),
                                     tool(3, "Task", {{"description", "other"}}, "g")};
    const auto blocks = ConversationBuilder::blocks(entries, false, live, false);
    const auto* helpers = blocks.back().as<Block::Helpers>();
    ASSERT_TRUE(helpers);
    ASSERT_EQ(helpers->helpers.size(), 2u);
    // The call names no subagent_type, so agent is expected in its place.
    EXPECT_EQ(helpers->helpers[0], (Helper{"h", "scan", "agent", Helper::State::running,
                                           "Reading a.c", std::nullopt, std::nullopt}));
    EXPECT_FALSE(helpers->helpers[1].activity);
}

}  // namespace
}  // namespace brimlatch::testing
