// What each hook event does to its session's card.
#include "Adapters/Engines/QwenEngineProfile.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Name = HookEvent::Name;

// Adds nothing to the shared fixture; the separate name groups these tests into their own suite.
// They feed events to an adapter and then mostly read the stored session, so a check covers the
// adapter and the store together.
class HookAdapterEventsTest : public HookAdapterWorld {};

TEST_F(HookAdapterEventsTest, APromptStartsATurnAndKeepsTheFirstPromptOnly) {
    auto hooks = claude();
    HookEvent first = event(Name::userPromptSubmit);
    first.prompt = "Fix the build";
    hooks->apply(first);
    // Leftovers of a finished turn are planted by hand. Without them the zero count and the
    // cleared plan flag below could pass even if the second prompt reset nothing.
    store->send(CardEvent::touched(), "claude:s-1", true, currentDate(), [](Session& session) {
        session.subagentsDone = 4;
        session.plan = TaskPlan{};
        session.plan->belongsToTurn = true;
    });
    // The same reference is read again after the second prompt, so apply() has to clear this state
    // in place and keep the object alive.
    HookSessionState& turn = hooks->state("claude:s-1");
    turn.helperJobs.push_back({"Explore", "find the tests"});
    turn.countedSubagents.insert("agent-1");
    turn.turnAssistantText = "Done.";

    HookEvent second = event(Name::userPromptSubmit);
    second.prompt = "Now the docs";
    hooks->apply(second);
    const Session& session = stored();
    EXPECT_TRUE(session.status.is(SessionStatus::Case::working));
    EXPECT_EQ(session.lastActivity, "Thinking…");
    EXPECT_EQ(session.firstPrompt, "Fix the build");
    EXPECT_EQ(session.subagentsDone, 0);
    // The plan itself has to survive the new prompt, since it is dereferenced here; just its tie
    // to the finished turn is dropped.
    EXPECT_FALSE(session.plan->belongsToTurn);
    EXPECT_TRUE(turn.helperJobs.empty());
    EXPECT_TRUE(turn.countedSubagents.empty());
    EXPECT_EQ(turn.turnAssistantText, std::nullopt);
}

TEST_F(HookAdapterEventsTest, AToolStartRecordsTheMainAgentsCallAndItsHelperJobs) {
    auto hooks = claude();
    // Eighteen jobs overrun the limit on purpose. Jobs 0 and 1 are pushed out from the front,
    // which leaves job 2 to job 17, sixteen entries.
    for (int i = 0; i < 18; ++i) {
        HookEvent start = event(Name::preToolUse);
        start.toolName = "Task";
        start.tool = ToolDetail(ToolDetail::Agent{"Explore", "job " + std::to_string(i)});
        start.activity = "Exploring";
        hooks->apply(start);
    }
    // A job text of nothing but blanks adds no helper job, so job 17 stays last, yet the call
    // still becomes the last tool start.
    HookEvent blank = event(Name::preToolUse);
    blank.toolName = "Task";
    blank.tool = ToolDetail(ToolDetail::Agent{"Explore", " \t "});
    hooks->apply(blank);
    const auto& jobs = hooks->state("claude:s-1").helperJobs;
    ASSERT_EQ(jobs.size(), HookSessionState::helperJobLimit);
    EXPECT_EQ(jobs.front().job, "job 2");
    EXPECT_EQ(jobs.back().job, "job 17");
    EXPECT_EQ(hooks->state("claude:s-1").lastToolStart->tool, blank.tool);

    // The agent identifier marks this call as a subagent's. It must not overwrite the main agent's
    // last tool start, which still holds the blank Task call.
    HookEvent helper = event(Name::preToolUse);
    helper.agentID = "agent-1";
    helper.toolName = "Bash";
    hooks->apply(helper);
    EXPECT_EQ(hooks->state("claude:s-1").lastToolStart->tool, blank.tool);
    EXPECT_EQ(stored().lastActivity, std::nullopt);  // a subagent's step is not the card's line
}

TEST_F(HookAdapterEventsTest, AFinishedToolMovesTheCardByWhatTheToolWas) {
    struct Case {
        std::string toolName;
        std::optional<std::string> activity;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {"Bash", "Ran make", "Ran make"},
        {"AskUserQuestion", "Asked", "Thinking…"},
        {"ExitPlanMode", "Planned", "Thinking…"},
        {"TodoWrite", "Planned todos", "Working"},  // only touched: the line stays
    };
    int round = 0;
    // The store outlives each round, so every case gets its own session, t-1 to t-4, and no card
    // inherits the line of the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toolName);
        const std::string session = "t-" + std::to_string(++round);
        auto hooks = claude();
        // A Read start first writes "Working" on the line. That makes a tool that leaves the line
        // alone tell apart from one that writes its own activity or falls back to "Thinking…".
        HookEvent start = event(Name::preToolUse, session);
        start.toolName = "Read";
        start.activity = "Working";
        hooks->apply(start);
        HookEvent finished = event(Name::postToolUse, session);
        finished.toolName = c.toolName;
        finished.activity = c.activity;
        hooks->apply(finished);
        EXPECT_TRUE(stored("claude:" + session).status.is(SessionStatus::Case::working));
        EXPECT_EQ(stored("claude:" + session).lastActivity, c.line);
    }
}

TEST_F(HookAdapterEventsTest, SubagentsAreListedOnceAndCountedOnceWhenTheyStop) {
    auto hooks = claude();
    hooks->apply(event(Name::userPromptSubmit));
    HookEvent start = event(Name::subagentStart);
    start.agentID = "agent-1";
    start.agentType = "Explore";
    hooks->apply(start);
    // Moving the clock between the two starts of agent-1 lets the check on subagentSeenAt tell a
    // refreshed time from the first one, which would be five seconds old.
    actor.advance(5s);
    hooks->apply(start);  // listed already: only heard from again
    start.agentID = "agent-2";
    hooks->apply(start);
    // Without a type the run is listed under the plain name "subagent".
    HookEvent untyped = event(Name::subagentStart);
    untyped.agentID = "agent-3";
    hooks->apply(untyped);

    const auto runs = stored().runningSubagents;
    // Four starts give three runs, because the repeated start of agent-1 adds no entry.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].name, "Explore");
    EXPECT_EQ(runs[0].number, 1);
    EXPECT_EQ(runs[1].number, 2);
    EXPECT_EQ(runs[2].name, "subagent");
    EXPECT_EQ(hooks->state("claude:s-1").subagentSeenAt.at("agent-1"), currentDate());

    HookEvent unknown = event(Name::subagentStop);
    unknown.agentID = "agent-9";  // not listed, no type: nothing changes
    hooks->apply(unknown);
    EXPECT_EQ(stored().subagentsDone, 0);
    HookEvent anonymous = event(Name::subagentStop);  // no identifier: the oldest goes
    hooks->apply(anonymous);
    EXPECT_EQ(stored().subagentsDone, 1);
    EXPECT_EQ(stored().runningSubagents.front().id, "agent-2");
}

TEST_F(HookAdapterEventsTest, CompactionMarksOnlyAWorkingCard) {
    auto hooks = claude();
    hooks->apply(event(Name::sessionStart));
    // A copy, not a reference, so the comparison below is against the card as it was before the
    // compaction event.
    const Session before = stored();
    // No prompt has started a turn yet, so the card is not working and both its status and its
    // base must stay as they were.
    hooks->apply(event(Name::preCompact));
    EXPECT_EQ(stored().status, before.status);
    EXPECT_EQ(stored().card->base, before.card->base);
}

TEST_F(HookAdapterEventsTest, AQwenRequestInYoloModeIsLetGoWithoutAnAsk) {
    auto hooks = adapter(std::make_shared<QwenEngineProfile>(), AgentKind::qwen);
    HookEvent asked = bash("d-1", "make");
    asked.engine = "qwen";
    asked.permissionMode = "yolo";
    auto reply = receive(*hooks, asked);
    EXPECT_EQ(reply->calls, 1);
    // One call without bytes means the request was released with no decision written. A call count
    // of zero would mean the engine is still kept waiting.
    EXPECT_EQ(reply->bytes, std::nullopt);
    EXPECT_TRUE(asks("qwen:s-1").empty());
}

}  // namespace
}  // namespace brimlatch::testing
