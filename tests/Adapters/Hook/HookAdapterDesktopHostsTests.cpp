// Requests answered in the application that hosts the agent: Claude's
// desktop app, and the agent's own prompt in its terminal.
#include "Adapters/Engines/QwenEngineProfile.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using Name = HookEvent::Name;

// Drives a Claude or Qwen adapter with hand-built events and checks which asks stay on show when
// the answer may be given in the host application or the terminal. Permission requests go in
// through receive, which hands back the reply to inspect, and other events go in through apply.
// The results are read from asks(), stored() and the adapter's per-session state. An ask that is
// followed but not held has isLive false, and its reply was called once without bytes. The helpers
// reuse one tool name and one Bash input, so a request, a start and an end can be matched as the
// same call even without an identifier.
class HookAdapterDesktopHostsTest : public HookAdapterWorld {
  protected:
    /// An event of a Claude Code session that runs inside Claude's desktop app.
    static HookEvent inDesktop(HookEvent made) {
        // Assigns the whole environment, dropping whatever the event carried. This one variable
        // marks an event as coming from the desktop app: a start with the same ask but no variable
        // raises nothing.
        made.terminalEnv = {{"CLAUDE_CODE_ENTRYPOINT", "claude-desktop"}};
        return made;
    }
    // waitsOnCall says whether the app is blocking the call itself. With true, a call's start is
    // enough to raise the ask; with false, a start raises nothing and the ask comes from the
    // permission request.
    static ClaudeDesktopAsk approval(const std::string& summary, bool waitsOnCall) {
        return ClaudeDesktopAsk{summary, ClaudeDesktopAsk::Kind::approval(),
                                ToolDetail(ToolDetail::Bash{"open -a Safari", std::nullopt, false}),
                                waitsOnCall};
    }
    /// The desktop app's permission request for one call.
    static HookEvent desktopRequest(const std::string& decisionID,
                                    std::optional<std::string> toolUseID,
                                    std::optional<std::string> agentID = std::nullopt) {
        HookEvent made = inDesktop(event(Name::permissionRequest));
        made.decisionID = decisionID;
        made.toolName = "mcp__terminal__run";
        made.tool = ToolDetail(ToolDetail::Bash{"open -a Safari", std::nullopt, false});
        // With std::nullopt here, the request can be tied to a call only by its tool, its input
        // and the agent that made it.
        made.toolUseID = std::move(toolUseID);
        made.agentID = std::move(agentID);
        made.desktopAsk = approval("Claude wants to open Safari", false);
        return made;
    }
    static HookEvent finished(const std::string& toolUseID) {
        HookEvent made = inDesktop(event(Name::postToolUse));
        made.toolName = "mcp__terminal__run";
        made.tool = ToolDetail(ToolDetail::Bash{"open -a Safari", std::nullopt, false});
        made.toolUseID = toolUseID;
        made.activity = "Opened Safari";
        return made;
    }
    // Gives the session a running turn first, so a later change to needing permission, or back to
    // working, is visible. Pass false for a session in a plain terminal.
    void working(HookAdapter& hooks, bool desktop = true) {
        HookEvent prompt = event(Name::userPromptSubmit);
        prompt.prompt = "Open the docs";
        hooks.apply(desktop ? inDesktop(prompt) : prompt);
    }
};

TEST_F(HookAdapterDesktopHostsTest, ADesktopRequestIsLetGoAtOnceAndFollowedUntilItsCallEnds) {
    auto hooks = claude();
    working(*hooks);
    auto first = receive(*hooks, desktopRequest("d-1", "toolu_1"));
    EXPECT_EQ(first->calls, 1);
    // One call without bytes means the hook was released with no decision, leaving the app to ask
    // its own question.
    EXPECT_EQ(first->bytes, std::nullopt);
    ASSERT_EQ(asks().size(), 1u);
    EXPECT_FALSE(asks()[0].isLive);
    EXPECT_EQ(asks()[0].id, "d-1");
    const SessionStatus status = asks()[0].status;
    const auto* shown = status.as<SessionStatus::NeedsPermission>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->request.summary, "Claude wants to open Safari");
    // The activity line takes the ask's summary, not the command "open -a Safari".
    EXPECT_EQ(stored().lastActivity, "Claude wants to open Safari");

    // The hook asks again about the same call: nothing more shows.
    auto again = receive(*hooks, desktopRequest("d-2", "toolu_1"));
    EXPECT_EQ(again->calls, 1);
    ASSERT_EQ(asks().size(), 1u);
    EXPECT_EQ(asks()[0].id, "d-1");

    // Answers from the notch cannot reach it.
    EXPECT_EQ(hooks->resolveDecision(
                  ActionDispatcher::Control::approve(ActionDispatcher::GrantScope::once),
                  "claude:s-1", std::nullopt),
              ActionDispatcher::DecisionOutcome::nothingHeld);

    // The end carries toolu_1, the identifier of the followed call, so it clears the ask from the
    // card and the entry from the adapter's own decisions.
    hooks->apply(finished("toolu_1"));
    EXPECT_TRUE(asks().empty());
    EXPECT_TRUE(hooks->state("claude:s-1").decisions.empty());
}

TEST_F(HookAdapterDesktopHostsTest, ACallTheAppBlocksRaisesAWaitThatTheLaterRequestJoins) {
    auto hooks = claude();
    working(*hooks);
    HookEvent start = inDesktop(event(Name::preToolUse));
    start.toolName = "mcp__terminal__run";
    start.tool = ToolDetail(ToolDetail::Bash{"open -a Safari", std::nullopt, false});
    start.toolUseID = "toolu_9";
    start.desktopAsk = approval("Claude wants to open Safari", true);
    hooks->apply(start);
    ASSERT_EQ(asks().size(), 1u);
    // The start sets no decision identifier, so the ask's own is built from the call's: toolu_9
    // becomes claude-app-toolu_9.
    EXPECT_EQ(asks()[0].id, "claude-app-toolu_9");
    EXPECT_FALSE(asks()[0].isLive);

    // The request arrives without the call's identifier; same tool and input.
    auto request = receive(*hooks, desktopRequest("d-1", std::nullopt));
    EXPECT_EQ(request->calls, 1);
    ASSERT_EQ(asks().size(), 1u);
    // The ask keeps the identifier it was raised with; d-1 neither replaces it nor adds a second
    // one.
    EXPECT_EQ(asks()[0].id, "claude-app-toolu_9");

    // A start whose ask does not wait on the call, or one without an
    // identifier, raises nothing.
    HookEvent unblocked = start;
    // A new identifier and a new command keep this from being taken for the call already followed,
    // so a count still at 1 is down to the ask not waiting.
    unblocked.toolUseID = "toolu_10";
    unblocked.tool = ToolDetail(ToolDetail::Bash{"ls", std::nullopt, false});
    unblocked.desktopAsk = approval("Claude wants to list", false);
    hooks->apply(unblocked);
    HookEvent unnamed = start;
    // The copy still has an ask that waits on the call, so the absent identifier is the one reason
    // nothing is raised.
    unnamed.toolUseID.reset();
    unnamed.tool = ToolDetail(ToolDetail::Bash{"pwd", std::nullopt, false});
    hooks->apply(unnamed);
    EXPECT_EQ(asks().size(), 1u);

    // Outside the desktop app the same start is an ordinary call.
    HookEvent terminal = start;
    // A second session keeps its asks apart from the one still showing on s-1. The desktop ask
    // stays set on the event, which shows that the environment decides and not the ask.
    terminal.sessionID = "s-2";
    terminal.terminalEnv.clear();
    hooks->apply(terminal);
    EXPECT_TRUE(asks("claude:s-2").empty());
}

TEST_F(HookAdapterDesktopHostsTest, TheSameCallFromTwoSubagentsIsTwoAsks) {
    auto hooks = claude();
    working(*hooks);
    receive(*hooks, desktopRequest("d-1", std::nullopt, "agent-1"));
    receive(*hooks, desktopRequest("d-2", std::nullopt, "agent-2"));
    // Tool, input and missing identifier are equal in all three requests, so the agent alone tells
    // them apart. d-3 repeats agent-2's request and joins d-2: three requests, two asks.
    receive(*hooks, desktopRequest("d-3", std::nullopt, "agent-2"));
    ASSERT_EQ(asks().size(), 2u);
    EXPECT_EQ(asks()[0].id, "d-1");
    EXPECT_EQ(asks()[1].id, "d-2");
}

TEST_F(HookAdapterDesktopHostsTest, TheAgentsOwnPromptIsAnsweredWhenItsCallRuns) {
    auto hooks = claude();
    HookEvent start = event(Name::preToolUse);
    start.toolName = "Bash";
    start.tool = ToolDetail(ToolDetail::Bash{"make", std::nullopt, false});
    start.toolUseID = "toolu_1";
    // The notification is given a type and a message but no call identifier, so the start has to
    // be applied before it for the prompt to be tied to toolu_1.
    HookEvent prompt = event(Name::notification);
    prompt.notificationType = "permission_prompt";
    prompt.notificationMessage = "Claude needs your permission to use Bash";
    HookEvent ran = event(Name::postToolUse);
    ran.toolName = "Bash";
    ran.tool = start.tool;
    ran.toolUseID = "toolu_1";
    ran.activity = "Ran make";

    working(*hooks, false);
    hooks->apply(start);
    hooks->apply(prompt);
    ASSERT_TRUE(stored().status.is(SessionStatus::Case::needsPermission));
    hooks->apply(ran);
    EXPECT_EQ(stored().status, SessionStatus::working("Ran make"));
    // The remembered call is dropped once its end has answered the prompt, so it cannot match a
    // later event.
    EXPECT_EQ(hooks->state("claude:s-1").hostPromptCall, std::nullopt);

    // Another call's end leaves the prompt on the card.
    working(*hooks, false);
    hooks->apply(start);
    hooks->apply(prompt);
    HookEvent other = ran;
    // Both the input and the identifier differ from the prompted call, so neither way of matching
    // can succeed.
    other.tool = ToolDetail(ToolDetail::Bash{"ls", std::nullopt, false});
    other.toolUseID = "toolu_2";
    hooks->apply(other);
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::needsPermission));

    // While the notch holds a request the call's end does not say the prompt
    // was answered there.
    working(*hooks, false);
    hooks->apply(start);
    hooks->apply(prompt);
    HookEvent held = bash("d-1", "rm -rf build", "toolu_3");
    // The held request belongs to a subagent and to another call, toolu_3, so the end of toolu_1
    // does not settle it.
    held.agentID = "agent-1";
    receive(*hooks, held);
    hooks->apply(ran);
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::needsPermission));
    // The prompted call is forgotten although the card still needs permission, because d-1 is
    // still waiting.
    EXPECT_EQ(hooks->state("claude:s-1").hostPromptCall, std::nullopt);
}

TEST_F(HookAdapterDesktopHostsTest, AQwenCallStartingTakesOffTheRequestHandedBackForIt) {
    auto hooks = adapter(std::make_shared<QwenEngineProfile>(), AgentKind::qwen);
    HookEvent handed = bash("d-1", "make", "call-1");
    handed.engine = "qwen";
    // Without an identifier, the start has to be matched by tool and input: "make" belongs to d-1
    // and "make test" to d-2.
    handed.toolUseID.reset();
    HookEvent live = bash("d-2", "make test");
    live.engine = "qwen";
    receive(*hooks, handed);
    // Taken before the second request arrives, since back() would then give d-2's decision.
    auto handedDecision = decisions.back();
    receive(*hooks, live);
    hooks->handBack(handedDecision, "qwen:s-1", true, "nobody answered on the notch in 45 s");
    ASSERT_EQ(asks("qwen:s-1").size(), 2u);

    // Each start is a copy of its request without the decision identifier, so both match their
    // asks equally well. Only d-1 was handed back, so only d-1 goes; d-2 is still held and stays
    // live.
    for (const HookEvent* asked : {&handed, &live}) {
        HookEvent start = *asked;
        start.name = Name::preToolUse;
        start.decisionID.reset();
        hooks->apply(start);
    }
    ASSERT_EQ(asks("qwen:s-1").size(), 1u);
    EXPECT_EQ(asks("qwen:s-1")[0].id, "d-2");
    EXPECT_TRUE(asks("qwen:s-1")[0].isLive);

    // Claude Code starts calls before they are approved: a start says nothing.
    auto claudeHooks = claude();
    receive(*claudeHooks, bash("d-3", "make"));
    // Handed back the same way as the Qwen request, so the engine is what makes the difference
    // when the start arrives.
    claudeHooks->handBack(decisions.back(), "claude:s-1", true, "the user looked");
    HookEvent start = bash("d-3", "make");
    start.name = Name::preToolUse;
    claudeHooks->apply(start);
    EXPECT_EQ(asks().size(), 1u);
}

}  // namespace
}  // namespace brimlatch::testing
