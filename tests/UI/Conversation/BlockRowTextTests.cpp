// The words of the conversation's rows, worked out without a screen: one table
// per kind of row, from its edge cases.
#include "UI/Conversation/BlockRowText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UI/Conversation/ConversationRows.hpp"

namespace brimlatch {
namespace {

using Kind = ToolCall::Kind;
using Result = ToolCall::Result;

// Leaves the result unset, which is how a call that is still running looks to the functions under
// test. Tests add a result, id or purpose as they need one.
ToolCall call(Kind kind, std::string target) {
    ToolCall made;
    made.kind = kind;
    made.target = std::move(target);
    return made;
}

Result done(std::optional<double> duration = std::nullopt) {
    Result result;
    result.duration = duration;
    return result;
}

// Without an exit code the row can only say "failed"; with one it names the code.
Result error(std::optional<std::int64_t> exitCode) {
    Result result;
    result.isError = true;
    result.exitCode = exitCode;
    return result;
}

// Two different halves, so the shortened text shows how many characters were kept from the start
// and how many from the end.
const std::string hundred = std::string(50, 'a') + std::string(50, 'z');

TEST(BlockRowText, ThinkingReadsBrieflyUnderASecond) {
    // The limit is one full second and is not rounded up to: 0.99 is still brief. From a minute on
    // the time is split, so 125 becomes 2m 5s.
    const struct {
        std::optional<double> duration;
        const char* label;
    } cases[] = {
        {std::nullopt, "Thought briefly"}, {0.4, "Thought briefly"},
        {0.99, "Thought briefly"},         {1, "Thought for 1s"},
        {12, "Thought for 12s"},           {125, "Thought for 2m 5s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockRowText::thinkingLabel(c.duration), c.label);
}

TEST(BlockRowText, ToolRowsNameTheirVerbTargetAndOutcome) {
    // A purpose takes the place of the command as the target and is not set as code. With it the
    // verb reads "Ran" even though this call has no result yet.
    ToolCall withPurpose = call(Kind::run, "make -j8");
    withPurpose.purpose = "Build the tree";
    // Too long for the row: the first 42 and the last 29 characters stay, with an ellipsis between
    // them.
    ToolCall running = call(Kind::run, hundred);
    // A row is a single line, so the line feed becomes a space.
    ToolCall feeds = call(Kind::run, "echo a\necho b");
    ToolCall read = call(Kind::read, "src/a.c");
    read.result = done();
    ToolCall exited = call(Kind::run, "false");
    exited.result = error(2);
    ToolCall failed = call(Kind::read, "gone.c");
    failed.result = error(std::nullopt);
    ToolCall quick = call(Kind::run, "ls");
    quick.result = done(2.5);
    ToolCall slow = call(Kind::mcp, "query");
    slow.result = done(10);
    ToolCall longer = call(Kind::run, "test");
    longer.result = done(75);
    ToolCall noTime = call(Kind::run, "true");
    noTime.result = done();
    // Same result as the quick command, but a read that went well shows neither a check nor its
    // time. A failed read does show its outcome.
    ToolCall readDone = call(Kind::read, "a");
    readDone.result = done(2.5);

    using O = BlockRowText::Outcome::Kind;
    const struct {
        const char* name;
        const ToolCall* call;
        std::string verb;
        std::string target;
        bool isCode;
        O outcome;
        std::string outcomeText;
    } cases[] = {
        {"purpose", &withPurpose, "Ran", "Build the tree", false, O::none, ""},
        {"running command", &running, "Running",
         std::string(42, 'a') + " \u2026 " + std::string(29, 'z'), true, O::none, ""},
        {"line feeds", &feeds, "Running", "echo a echo b", true, O::none, ""},
        {"read", &read, "Read", "src/a.c", false, O::none, ""},
        {"exit code", &exited, "Ran", "false", true, O::failed, "exit 2"},
        {"failed", &failed, "Read", "gone.c", false, O::failed, "failed"},
        {"quick", &quick, "Ran", "ls", true, O::check, "2.5s"},
        {"ten seconds", &slow, "Used", "query", false, O::check, "10s"},
        {"longer", &longer, "Ran", "test", true, O::check, "1m 15s"},
        {"no duration", &noTime, "Ran", "true", true, O::check, ""},
        {"no check for reads", &readDone, "Read", "a", false, O::none, ""},
    };
    // Verb, target and outcome come from three separate calls on the same ToolCall, so each case
    // checks that they fit together.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BlockRowText::toolVerb(*c.call), c.verb);
        auto target = BlockRowText::toolTarget(*c.call);
        EXPECT_EQ(target.text, c.target);
        EXPECT_EQ(target.isCode, c.isCode);
        auto outcome = BlockRowText::outcome(*c.call);
        EXPECT_EQ(outcome.kind, c.outcome);
        EXPECT_EQ(outcome.text, c.outcomeText);
    }
    // The number of decimals is chosen before rounding: 9.96 is below ten, keeps one decimal and
    // rounds to 10.0, while 10 itself has none.
    EXPECT_EQ(BlockRowText::shortDuration(9.96), "10.0s");
    EXPECT_EQ(BlockRowText::shortDuration(10), "10s");
}

TEST(BlockRowText, CountsShowForChangesAndForEveryWrite) {
    // Both counts have to be known before anything is shown. An edit also needs a change other
    // than zero, while a write shows its counts even at 0 and 0.
    auto counted = [](Kind kind, std::optional<std::int64_t> added,
                      std::optional<std::int64_t> removed) {
        ToolCall made = call(kind, "f");
        made.added = added;
        made.removed = removed;
        return BlockRowText::showsLineCounts(made);
    };
    EXPECT_FALSE(counted(Kind::edit, 0, 0));
    EXPECT_TRUE(counted(Kind::write, 0, 0));
    EXPECT_TRUE(counted(Kind::edit, 3, 0));
    EXPECT_FALSE(counted(Kind::edit, 3, std::nullopt));
    EXPECT_FALSE(counted(Kind::write, std::nullopt, 0));
    EXPECT_EQ(BlockRowText::addedText(0), "+0");
    // The sign is the true minus character U+2212, not the hyphen on the keyboard.
    EXPECT_EQ(BlockRowText::removedText(0), "\u22120");
    EXPECT_EQ(BlockRowText::lineCountsLabel(3, 1), "3 lines added, 1 removed");
}

TEST(BlockRowText, DetailsShowTheCommandTheDiffTheFileOrTheParameters) {
    using Detail = ToolCall::Detail;
    using DK = BlockRowText::Detail::Kind;
    // An output that is there but empty still adds the blank line after the command; a call
    // without a result shows the command alone. The difference tells a finished command from one
    // still running.
    ToolCall emptyOutput = call(Kind::run, "make");
    emptyOutput.detail = Detail{Detail::Command{"make"}};
    emptyOutput.result = done();
    emptyOutput.result->output = "";
    // Copied from the call above so that only the output differs.
    ToolCall withOutput = emptyOutput;
    withOutput.result->output = "ok";
    ToolCall noResult = call(Kind::run, "make");
    noResult.detail = Detail{Detail::Command{"make"}};
    ToolCall edit = call(Kind::edit, "a.c");
    // Each hunk is split at line feeds, with old lines before new ones. An empty old text still
    // gives one bare "-", and "a\n" gives "-a" and another bare "-" for the empty line after the
    // feed.
    edit.detail = Detail{Detail::Diff{"a.c", {EditHunk{"", "x\ny"}, EditHunk{"a\n", "b"}}}};
    ToolCall unified = call(Kind::edit, "a.c");
    unified.detail = Detail{Detail::UnifiedDiff{"a.c", "@@ -1 +1 @@\n-a\n+b"}};
    // The language is the file's extension in lower case, here "me".
    ToolCall readMe = call(Kind::write, "/tmp/Read.ME");
    readMe.detail = Detail{Detail::File{"/tmp/Read.ME", "text"}};
    ToolCall makefile = call(Kind::write, "/tmp/Makefile");
    makefile.detail = Detail{Detail::File{"/tmp/Makefile", "all:"}};
    // Only the last part of the path is searched for a dot. The one in the folder name must not
    // turn "d/x" into an extension.
    ToolCall hidden = call(Kind::write, "/tmp/.profile.d/x");
    hidden.detail = Detail{Detail::File{"/tmp/.profile.d/x", ""}};
    ToolCall parameters = call(Kind::mcp, "q");
    parameters.detail = Detail{Detail::Parameters{{ToolParameter{"query", "a"}}}};
    ToolCall outputOnly = call(Kind::other, "x");
    outputOnly.result = done();
    outputOnly.result->output = "found";
    // Empty output and no other detail leaves nothing to open, unlike a command with empty output,
    // which still has its command to show.
    ToolCall nothing = call(Kind::other, "x");
    nothing.result = done();
    nothing.result->output = "";

    const struct {
        const char* name;
        const ToolCall* call;
        bool hasDetail;
        DK kind;
        std::string language;
        std::string code;
    } cases[] = {
        {"empty output", &emptyOutput, true, DK::code, "sh", "make\n\n"},
        {"output", &withOutput, true, DK::code, "sh", "make\n\nok"},
        {"still running", &noResult, true, DK::code, "sh", "make"},
        {"hunks", &edit, true, DK::code, "diff", "-\n+x\n+y\n-a\n-\n+b"},
        {"unified", &unified, true, DK::code, "diff", "@@ -1 +1 @@\n-a\n+b"},
        {"extension", &readMe, true, DK::code, "me", "text"},
        {"no extension", &makefile, true, DK::code, "", "all:"},
        {"dot in a folder", &hidden, true, DK::code, "", ""},
        {"parameters", &parameters, true, DK::parameters, "", ""},
        {"output alone", &outputOnly, true, DK::code, "text", "found"},
        {"nothing", &nothing, false, DK::none, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // hasDetail has to agree with what detail() returns: it is false only where the kind is
        // none. The file with empty text still counts as having a detail.
        EXPECT_EQ(BlockRowText::hasDetail(*c.call), c.hasDetail);
        auto detail = BlockRowText::detail(*c.call);
        EXPECT_EQ(detail.kind, c.kind);
        EXPECT_EQ(detail.language, c.language);
        EXPECT_EQ(detail.code, c.code);
    }
    EXPECT_EQ(BlockRowText::detail(parameters).parameters.at(0).key, "query");
}

TEST(BlockRowText, PlansCountTheirDoneSteps) {
    EXPECT_EQ(BlockRowText::planCount(2, 5), "2 of 5 done");
    EXPECT_EQ(BlockRowText::planLabel(0, 0), "Plan, 0 of 0 done");
    // A step without any text still needs a label for its row.
    EXPECT_EQ(BlockRowText::planStepText(TaskPlan::Step{}), "Task");
    EXPECT_EQ(BlockRowText::planMark(TaskPlan::Status::completed), "checkmark.circle.fill");
    EXPECT_EQ(BlockRowText::planMark(TaskPlan::Status::inProgress), "smallcircle.filled.circle");
    EXPECT_EQ(BlockRowText::planMark(TaskPlan::Status::pending), "circle");
}

// Only the kind matters to the code under test, so the other fields stay empty.
ConversationEntry entry(ConversationEntry::Kind kind) {
    return ConversationEntry{{}, std::nullopt, std::move(kind), std::nullopt};
}

// Calls and results arrive as separate entries and are joined by id. The list below mixes the
// cases, with prose between two results to show that they need not be neighbours.
TEST(BlockRowText, HelperCallsTakeTheirResultsByIdentifier) {
    ToolCall own = call(Kind::read, "a");
    own.id = "1";
    // A result carried by the call itself wins over the entry with the same id, which has a
    // different duration so that a mix-up would show.
    own.result = done(1);
    ToolCall joined = call(Kind::read, "b");
    joined.id = "2";
    // Has no id. The last entry's result has none either, and the two must not be taken for a
    // pair.
    ToolCall anonymous = call(Kind::read, "c");
    Result first = done(5);
    Result later = done(6);
    std::vector<ConversationEntry> entries = {
        entry(ConversationEntry::Tool{own}),
        entry(ConversationEntry::ToolResult{"1", done(9)}),
        entry(ConversationEntry::Tool{joined}),
        entry(ConversationEntry::ToolResult{"2", first}),
        entry(ConversationEntry::Prose{"between"}),
        entry(ConversationEntry::ToolResult{"2", later}),
        entry(ConversationEntry::Tool{anonymous}),
        entry(ConversationEntry::ToolResult{"", done(7)}),
    };
    auto calls = BlockRowText::helperCalls(entries);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].result, own.result);  // its own result stays
    EXPECT_EQ(calls[1].result, later);       // the later result replaces the earlier
    EXPECT_FALSE(calls[2].result);           // no id takes nothing

    // At most the last 12 calls get a row and the caption counts the rest: 500 calls leave 488.
    // With exactly 12 nothing is left out, so there is no caption.
    const struct {
        std::size_t count;
        std::optional<std::string> caption;
        int rows;
    } cases[] = {{0, std::nullopt, 0},
                 {12, std::nullopt, 12},
                 {13, "1 earlier steps", 12},
                 {500, "488 earlier steps", 12}};
    for (const auto& c : cases) {
        EXPECT_EQ(BlockRowText::helperCaption(c.count), c.caption) << c.count;
        std::vector<ToolCall> many;
        for (std::size_t i = 0; i < c.count; ++i)
            many.push_back(call(Kind::read, "f" + std::to_string(i)));
        auto rows = conversation::ConversationRows::helperCallRows(many);
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows > 0) {
            // The newest call must be the last row, so it is the oldest ones that are dropped: of
            // 13 calls the last row is f12.
            EXPECT_EQ(rows.last().toMap()["target"].toString().toStdString(),
                      "f" + std::to_string(c.count - 1));
        }
    }
}

TEST(BlockRowText, WorkedLinesNameHowTheTurnEnded) {
    // An interrupted turn reads "Stopped after" when its length is known and "Interrupted" when it
    // is not. The tally, where there is one, follows a middle dot in either case.
    const struct {
        WorkedSummary summary;
        const char* line;
    } cases[] = {
        {{125.0, std::nullopt, false}, "Worked for 2m 5s"},
        {{41.0, std::nullopt, true}, "Stopped after 41s"},
        {{std::nullopt, std::nullopt, true}, "Interrupted"},
        {{std::nullopt, std::nullopt, false}, "Worked"},
        {{125.0, "read 3 files", false}, "Worked for 2m 5s \u00B7 read 3 files"},
        {{std::nullopt, "ran 1 command", true}, "Interrupted \u00B7 ran 1 command"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockRowText::workedLine(c.summary), c.line);
}

TEST(BlockRowText, FilesShowFromTheWorkingFolder) {
    // A folder matches only as a whole part of the path: /repo does not cover /repository, nor
    // /home/u the folder /home/u2. A slash at the end of the working folder makes no difference,
    // and an empty working folder shortens nothing.
    const struct {
        const char* path;
        const char* cwd;
        const char* shown;
    } cases[] = {
        {"/repo/src/a.c", "/repo", "src/a.c"},
        {"/repo/src/a.c", "/repo/", "src/a.c"},
        {"/repository/a.c", "/repo", "/repository/a.c"},
        {"/home/u/notes/a.md", "/repo", "~/notes/a.md"},
        {"/home/u2/x", "/repo", "/home/u2/x"},
        {"notes.md", "/repo", "notes.md"},
        {"/repo/a.c", "", "/repo/a.c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockRowText::displayPath(c.path, c.cwd, "/home/u"), c.shown) << c.path;
    EXPECT_EQ(BlockRowText::filesHeader(1), "1 file changed");
    EXPECT_EQ(BlockRowText::filesHeader(2), "2 files changed");
}

TEST(BlockRowText, DividersNameWhatHappened) {
    using DK = ConversationBlock::DividerKind;
    // A fixed time, so the ages in the table come out the same on every run: 30 seconds is "just
    // now", 300 seconds is 5 minutes.
    const Date now = Date{800'000'000};
    // The arrow appears only when there is a summary to open, and points down while it is closed
    // and up while it is shown. A rewind of zero messages leaves out the count.
    const struct {
        DK kind;
        bool showsSummary;
        const char* text;
    } cases[] = {
        {DK{DK::Compacted{}}, false, "Earlier conversation compacted"},
        {DK{DK::Compacted{std::nullopt, now.adding(-30)}}, false,
         "Earlier conversation compacted \u00B7 just now"},
        {DK{DK::Compacted{std::nullopt, now.adding(-300)}}, false,
         "Earlier conversation compacted \u00B7 5 min ago"},
        {DK{DK::Compacted{"sum", now.adding(-300)}}, false,
         "Earlier conversation compacted \u00B7 5 min ago \u2304"},
        {DK{DK::Compacted{"sum", std::nullopt}}, true, "Earlier conversation compacted \u2303"},
        {DK{DK::Rewound{0}}, false, "Rewound"},
        {DK{DK::Rewound{1}}, false, "Rewound \u00B7 1 earlier message set aside"},
        {DK{DK::Rewound{3}}, false, "Rewound \u00B7 3 earlier messages set aside"},
        {DK{DK::Interrupted{}}, false, "Interrupted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockRowText::dividerText(c.kind, c.showsSummary, now), c.text);
}

TEST(BlockRowText, LiveStepsLeadWithThePurposeOrTheVerb) {
    ToolCall command = call(Kind::run, hundred);
    ToolCall read = call(Kind::read, "src/a.c");
    ToolCall purpose = call(Kind::run, "make");
    // A purpose that is set but empty still counts as the headline, which is then empty; the
    // command is shown as usual.
    purpose.purpose = "";
    // With no target the headline is the verb alone, without a space after it.
    ToolCall edit = call(Kind::edit, "");
    // Only a run has a separate command line; other kinds put their target in the headline. The
    // live line is shorter than the row, so 35 and 24 characters are kept here in place of 42 and
    // 29.
    const struct {
        const ToolCall* call;
        std::string headline;
        std::optional<std::string> command;
    } cases[] = {
        {&command, "Running", std::string(35, 'a') + " \u2026 " + std::string(24, 'z')},
        {&read, "Reading src/a.c", std::nullopt},
        {&purpose, "", "make"},
        {&edit, "Editing", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BlockRowText::liveHeadline(*c.call), c.headline);
        EXPECT_EQ(BlockRowText::liveCommand(*c.call), c.command);
    }
}

TEST(BlockRowText, SessionStartAndFailureCaptions) {
    // The last part of the folder's path is named, with any slash at the end ignored. The root has
    // no such part and is shown as "/", while an empty or "unknown" folder is left out of the
    // sentence.
    const struct {
        std::string cwd;
        const char* text;
    } cases[] = {
        {"/projects/shop/", "Session started in shop"},
        {"/projects/shop", "Session started in shop"},
        {"unknown", "Session started"},
        {"", "Session started"},
        {"/", "Session started in /"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlockRowText::sessionStartText(std::nullopt, c.cwd, Date{}), c.text) << c.cwd;
    EXPECT_EQ(BlockRowText::failureText(std::nullopt), "The turn ended on an error.");
    // An empty message is treated like a missing one, so the row never appears blank.
    EXPECT_EQ(BlockRowText::failureText(""), "The turn ended on an error.");
    // The message is passed on as it is, tags included; this function neither strips nor escapes
    // markup.
    EXPECT_EQ(BlockRowText::failureText("<b>API</b> 500"), "<b>API</b> 500");
}

TEST(BlockRowText, RunsFoldToTheirTallyOrToThought) {
    WorkRun thinking;
    // Nothing but thinking, so there is no tally to give and the fold says "Thought", without
    // adding up the times.
    thinking.steps = {WorkRun::Thinking{0.4, "x"}, WorkRun::Thinking{12, std::nullopt}};
    WorkRun reads;
    // The thinking step between the two reads neither splits the tally nor appears in it.
    reads.steps = {WorkRun::Call{call(Kind::read, "a"), std::nullopt}, WorkRun::Thinking{},
                   WorkRun::Call{call(Kind::read, "b"), std::nullopt}};
    EXPECT_EQ(BlockRowText::runFoldText(thinking), "Thought");
    EXPECT_EQ(BlockRowText::runFoldText(reads), "Read 2 files");
    // The step's index is appended to the block's id, so steps of one block stay distinct even
    // though that id contains a hyphen itself.
    EXPECT_EQ(BlockRowText::stepID("5120-2", 3), "5120-2-3");
}

}  // namespace
}  // namespace brimlatch
