// The bookkeeping of a session's tool calls: open calls, recent identifiers,
// late binding of held requests, calls in flight, plan updates and next-step
// boxes.
#include "Adapters/Engines/GeminiEngineProfile.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Name = HookEvent::Name;

// Feeds hand-made hook events into a HookAdapter and checks the bookkeeping it keeps for a
// session. Starts, results and turn events go in through apply(), while permission requests go in
// through receive(), and the inherited world collects their decisions and replies in order of
// arrival. The tests then read the session state or the stored card. Several hold a reference to
// that state across later events, so the order of the apply() calls is part of what they check.
class HookAdapterToolsTest : public HookAdapterWorld {
  protected:
    std::shared_ptr<HookAdapter> gemini() {
        return adapter(std::make_shared<GeminiEngineProfile>(), AgentKind::gemini);
    }
    // The command fills both the tool detail and the activity line, so a repeated start with
    // another command can be told from the first. A missing identifier makes a call that cannot be
    // paired with its result by name.
    static HookEvent call(Name name, std::optional<std::string> toolUseID,
                          const std::string& command = "make") {
        HookEvent made = event(name);
        made.toolName = "Bash";
        made.tool = ToolDetail(ToolDetail::Bash{command, std::nullopt, false});
        made.activity = "Running " + command;
        made.toolUseID = std::move(toolUseID);
        return made;
    }
    // Despite the name, the box counts as shown only if the response text says so. Callers pass
    // other texts, or none, to get a box that must not be kept.
    static HookEvent shownBox(std::optional<std::string> response,
                              std::optional<std::string> toolUseID, const std::string& recap) {
        HookEvent made = event(Name::postToolUse);
        made.toolName = "NextStep";
        NextStepBox box;
        box.recap = recap;
        box.ask = "Ship it?";
        made.tool = ToolDetail(ToolDetail::NextStep{box});
        made.toolResponseText = std::move(response);
        made.toolUseID = std::move(toolUseID);
        return made;
    }
};

TEST_F(HookAdapterToolsTest, OpenCallsAndRecentIdentifiersKeepOnlyTheNewest) {
    auto hooks = claude();
    // One start more than the 64 that may stay open: t-0 falls out and t-1 to t-64 remain.
    for (int i = 0; i < 65; ++i) {
        hooks->apply(call(Name::preToolUse, "t-" + std::to_string(i)));
    }
    // A reference, not a copy, so the expectations further down see what later events do to the
    // same state.
    const HookSessionState& session = hooks->state("claude:s-1");
    ASSERT_EQ(session.openToolCalls.size(), 64u);
    EXPECT_EQ(session.openToolCalls.front().toolUseID, "t-1");
    EXPECT_EQ(session.openToolCalls.back().toolUseID, "t-64");

    // Brings the total to 513 starts, one over the 512 identifiers remembered, so again only t-0
    // is lost. The open list has meanwhile moved on to its newest 64, t-449 to t-512.
    for (int i = 65; i < 513; ++i) {
        hooks->apply(call(Name::preToolUse, "t-" + std::to_string(i)));
    }
    ASSERT_EQ(session.recentCallIDs.size(), 512u);
    EXPECT_EQ(session.recentCallIDs.front(), "t-1");
    EXPECT_EQ(session.recentCallIDs.back(), "t-512");

    // The same call started twice is open once, but used twice.
    hooks->apply(call(Name::preToolUse, "t-500", "make again"));
    EXPECT_EQ(std::count_if(session.openToolCalls.begin(), session.openToolCalls.end(),
                            [](const HookEvent& open) { return open.toolUseID == "t-500"; }),
              1);
    // The second start takes the place of the first and moves to the back, bringing its own
    // activity line.
    EXPECT_EQ(session.openToolCalls.back().activity, "Running make again");
    EXPECT_EQ(session.recentCallIDs.back(), "t-500");
    // The identifier list keeps duplicates. It was already full at 512, so the repeated t-500
    // pushes out an older entry.
    EXPECT_EQ(std::count(session.recentCallIDs.begin(), session.recentCallIDs.end(), "t-500"), 2);

    // Success and failure both close a call. From 64 open calls two go, leaving 62, and since
    // t-500 and t-512 were the last two, t-511 is now at the back.
    hooks->apply(call(Name::postToolUseFailure, "t-500"));
    hooks->apply(call(Name::postToolUse, "t-512"));
    EXPECT_EQ(session.openToolCalls.size(), 62u);
    EXPECT_EQ(session.openToolCalls.back().toolUseID, "t-511");

    // A start without an identifier is not tracked.
    hooks->apply(call(Name::preToolUse, std::nullopt));
    EXPECT_EQ(session.openToolCalls.size(), 62u);
    EXPECT_EQ(session.recentCallIDs.size(), 512u);

    // A finished call of a session without state makes none.
    HookEvent elsewhere = call(Name::postToolUse, "t-1");
    // No event has named s-9 before, so a state found under it afterwards could only have been
    // created by this result.
    elsewhere.sessionID = "s-9";
    hooks->apply(elsewhere);
    EXPECT_FALSE(hooks->existingState("claude:s-9"));
}

// A request can arrive before the identifier of its call is known. The call's start then supplies
// it, and the agent, the order of arrival and whether a helper still waits decide which request
// gets it.
TEST_F(HookAdapterToolsTest, AStartingCallBindsTheFirstUnboundRequestForIt) {
    auto hooks = claude();
    receive(*hooks, bash("d-1", "make"));
    receive(*hooks, bash("d-2", "make"));
    HookEvent helper = bash("d-3", "make");
    helper.agentID = "agent-1";
    receive(*hooks, helper);
    receive(*hooks, bash("d-4", "ls"));
    hooks->handBack(decisions[3], "claude:s-1", true, "the user looked");
    // Handing d-4 back leaves its decision on record, so its missing binding below is the rule at
    // work and not a missing entry.
    ASSERT_EQ(hooks->state("claude:s-1").decisions.size(), 4u);

    hooks->apply(call(Name::preToolUse, "call-1"));
    // Two requests ask for the same command, and one start binds just one of them, the older.
    EXPECT_EQ(decisions[0]->gatedToolUseID, "call-1");
    EXPECT_EQ(decisions[1]->gatedToolUseID, std::nullopt);
    hooks->apply(call(Name::preToolUse, "call-2"));
    EXPECT_EQ(decisions[0]->gatedToolUseID, "call-1");
    EXPECT_EQ(decisions[1]->gatedToolUseID, "call-2");
    hooks->apply(call(Name::preToolUse, "call-3"));
    EXPECT_EQ(decisions[2]->gatedToolUseID, std::nullopt);  // a subagent's, not the main agent's
    hooks->apply(call(Name::preToolUse, "call-4", "ls"));
    EXPECT_EQ(decisions[3]->gatedToolUseID, std::nullopt);  // nobody waits on its helper

    // The same command as before, but now from agent-1, which matches the agent of d-3.
    HookEvent helperStart = call(Name::preToolUse, "call-5");
    helperStart.agentID = "agent-1";
    hooks->apply(helperStart);
    EXPECT_EQ(decisions[2]->gatedToolUseID, "call-5");

    // The binding decides which request a finished call takes off.
    hooks->apply(call(Name::postToolUse, "call-2"));
    // call-2 was bound to d-2, so d-2 is the one released, although d-1 is older and asks for the
    // same command. Left are d-1, d-3 and d-4.
    EXPECT_EQ(replies[1]->calls, 1);
    EXPECT_EQ(replies[0]->calls, 0);
    ASSERT_EQ(asks().size(), 3u);
    EXPECT_EQ(asks()[0].id, "d-1");
}

TEST_F(HookAdapterToolsTest, OnlyEnginesThatInferTheirTurnEndCountCallsInFlight) {
    auto hooks = gemini();
    const std::string id = "gemini:s-1";
    // Taken before the virtual clock moves, so it equals the time of the first start exactly.
    const Date first = currentDate();
    hooks->apply(call(Name::preToolUse, "c-1"));
    actor.advance(1s);
    hooks->apply(call(Name::permissionRequest, "c-2"));
    actor.advance(1s);
    hooks->apply(call(Name::preToolUse, std::nullopt));
    const HookSessionState& session = hooks->state(id);
    // A permission request counts as a call in flight just like a start, and so does a start
    // without an identifier: c-1, c-2 and the unnamed one make three.
    EXPECT_EQ(session.toolsInFlight, 3);
    hooks->apply(call(Name::postToolUse, "c-1"));
    hooks->apply(call(Name::postToolUseFailure, "c-2"));
    EXPECT_EQ(session.toolsInFlight, 1);
    // The time still dates from c-1 although c-1 has finished. It marks when the count left zero,
    // not the oldest call still running.
    EXPECT_EQ(session.toolInFlightSince, first);
    // Two results for the one call left: the count goes from 1 to 0 and stays there instead of
    // turning negative.
    hooks->apply(call(Name::postToolUse, std::nullopt));
    hooks->apply(call(Name::postToolUse, std::nullopt));
    EXPECT_EQ(session.toolsInFlight, 0);
    EXPECT_EQ(session.toolInFlightSince, std::nullopt);

    // Two calls are open each time, so an event that merely counted one down would leave 1 and
    // fail the test.
    for (Name ends : {Name::stop, Name::stopFailure, Name::interrupt, Name::userPromptSubmit}) {
        hooks->apply(call(Name::preToolUse, "c-3"));
        hooks->apply(call(Name::preToolUse, "c-4"));
        ASSERT_EQ(session.toolsInFlight, 2);
        hooks->apply(event(ends));
        EXPECT_EQ(session.toolsInFlight, 0) << rawValue(ends);
        EXPECT_EQ(session.toolInFlightSince, std::nullopt) << rawValue(ends);
    }

    // The counterpart: with the Claude profile the same kinds of events leave the count at zero
    // and set no time.
    auto other = claude();
    other->apply(call(Name::preToolUse, "c-1"));
    other->apply(call(Name::permissionRequest, "c-1"));
    EXPECT_EQ(other->state("claude:s-1").toolsInFlight, 0);
    EXPECT_EQ(other->state("claude:s-1").toolInFlightSince, std::nullopt);
}

TEST_F(HookAdapterToolsTest, OnlyTheMainAgentsPlanUpdatesReachThePlan) {
    auto hooks = claude();
    HookEvent helper = event(Name::preToolUse);
    helper.toolName = "TodoWrite";
    helper.agentID = "agent-1";
    helper.planUpdate = TaskPlan::Update{
        TaskPlan::Update::TodoList{{{"Read the code", TaskPlan::Status::pending}}}};
    hooks->apply(helper);
    // The subagent's list comes first, while there is no plan yet, so any leak would show as a
    // plan where none should be.
    EXPECT_EQ(stored().plan, std::nullopt);

    HookEvent main = helper;
    main.agentID.reset();
    main.planUpdate = TaskPlan::Update{TaskPlan::Update::TodoList{
        {{"Fix the bug", TaskPlan::Status::inProgress}, {"Test", TaskPlan::Status::pending}}}};
    hooks->apply(main);
    ASSERT_TRUE(stored().plan);
    // The expected plan is built with TaskPlan itself. What is tested is that the adapter passes
    // the updates on in order, not how a plan digests them.
    TaskPlan expected;
    expected.apply(*main.planUpdate);
    EXPECT_EQ(*stored().plan, expected);

    HookEvent next = main;
    next.planUpdate = TaskPlan::Update{TaskPlan::Update::TodoList{
        {{"Fix the bug", TaskPlan::Status::completed}, {"Test", TaskPlan::Status::inProgress}}}};
    hooks->apply(next);
    expected.apply(*next.planUpdate);
    EXPECT_EQ(*stored().plan, expected);
}

TEST_F(HookAdapterToolsTest, ANextStepBoxIsKeptOnlyWhenItsResultSaysItWasShown) {
    auto hooks = claude();
    const HookSessionState& session = hooks->state("claude:s-1");
    struct Case {
        std::optional<std::string> response;
        bool kept;
    };
    // Leading white space is skipped, then the sentence must open the text in exactly this
    // spelling. More text may follow it, but a match further in or a small first letter does not
    // count.
    const std::vector<Case> cases = {
        {" \n\tShown in the next-step box. The user sees two buttons.", true},
        {"Shown in the next-step box.", true},
        {"The box was Shown in the next-step box.", false},
        {"shown in the next-step box.", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Gives every case a turn of its own, so a box kept by the case before cannot pass for
        // this one's.
        hooks->apply(event(Name::userPromptSubmit));
        hooks->apply(shownBox(c.response, "toolu_box", "Fixed the build"));
        EXPECT_EQ(session.pendingNextStep.has_value(), c.kept) << c.response.value_or("(none)");
    }

    hooks->apply(event(Name::userPromptSubmit));
    // Within one turn the later box replaces the earlier, and the box takes its identifier from
    // the tool call that showed it.
    hooks->apply(shownBox("Shown in the next-step box.", "toolu_1", "First"));
    hooks->apply(shownBox("Shown in the next-step box.", "toolu_2", "Second"));
    ASSERT_TRUE(session.pendingNextStep);
    EXPECT_EQ(session.pendingNextStep->recap, "Second");
    EXPECT_EQ(session.pendingNextStep->id, "toolu_2");

    HookEvent helper = shownBox("Shown in the next-step box.", "toolu_3", "Helper's");
    // The result text confirms the box, so the agent's identifier is the one reason left to ignore
    // it.
    helper.agentID = "agent-1";
    hooks->apply(helper);
    EXPECT_EQ(session.pendingNextStep->recap, "Second");

    // A box without a call identifier is still kept and replaces the pending one. The identifier
    // made up for it is not predictable, so just its length is checked.
    hooks->apply(shownBox("Shown in the next-step box.", std::nullopt, "Unnamed"));
    EXPECT_EQ(session.pendingNextStep->recap, "Unnamed");
    EXPECT_EQ(session.pendingNextStep->id.size(), 36u);  // a fresh identifier
}

}  // namespace
}  // namespace brimlatch::testing
