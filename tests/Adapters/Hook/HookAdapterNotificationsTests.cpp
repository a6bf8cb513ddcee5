// Notifications and permission requests that arrive as plain events, and the
// readers behind them: tool names in permission messages, injected prompts
// and helper jobs.
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using Name = HookEvent::Name;

class HookAdapterNotificationsTest : public HookAdapterWorld {
  protected:
    // Either part may be absent, which differs from empty: the tests use both to tell the type
    // from the words.
    static HookEvent notification(std::optional<std::string> type,
                                  std::optional<std::string> message) {
        HookEvent made = event(Name::notification);
        made.notificationType = std::move(type);
        made.notificationMessage = std::move(message);
        return made;
    }
    /// Starts a turn so that the card is working.
    void working(HookAdapter& hooks) {
        // Tests also call this halfway, to turn a card that is asking back to working. The next
        // request they see is then a new one and not left over from the step before.
        HookEvent prompt = event(Name::userPromptSubmit);
        prompt.prompt = "Fix the build";
        hooks.apply(prompt);
    }
    // Null when the card is not asking for permission, so tests assert it before reading on. The
    // pointer leads into the stored status: fetch it again after applying another event.
    const PermissionRequest* shownRequest() const {
        const auto* asking = stored().status.as<SessionStatus::NeedsPermission>();
        return asking ? &asking->request : nullptr;
    }
};

TEST(HookAdapterPermissionMessage, TheToolIsReadFromEitherForm) {
    struct Case {
        std::string message;
        std::optional<std::string> tool;
    };
    // The first form takes what stands between "Tool " and " requires " and wins even when " to
    // use " follows. The second takes the next word after " to use " and strips quotes and
    // punctuation from its ends, beyond ASCII too: «Édition» gives Édition. In "Tool Read needs
    // you to use it" the first form lacks " requires ", so the second one reads "it".
    const std::vector<Case> cases = {
        {"Claude needs your permission to use Bash", "Bash"},
        {"Tool Read requires approval", "Read"},
        {"Tool mcp__files__write requires approval to use Bash", "mcp__files__write"},
        {"Tool  requires approval to use Bash", std::nullopt},  // first form, empty: no second
        {"Tool requires approval", std::nullopt},               // " requires " overlaps "Tool "
        {"Tool Read needs you to use it", "it"},
        {"Allowed to use \"Grep\", once.", "Grep"},
        {"Wants to use \n\n  WebFetch\nnow", "WebFetch"},
        {"Wants to use\nWebFetch", std::nullopt},  // " to use " is spelt with spaces
        {"Wants to use «Édition» now", "Édition"},
        {"Wants to use … to go on", ""},  // only punctuation: found, but empty
        {"Wants to use    ", std::nullopt},
        {"Claude needs to use", std::nullopt},
        {"Claude needs your attention", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // Compared as optionals, so an empty name and no name at all are different results.
        EXPECT_EQ(HookAdapter::toolName(c.message), c.tool) << c.message;
    }
}

TEST(HookAdapterInjectedPrompt, OnlyALeadingTagOfTheToolingCounts) {
    struct Case {
        std::optional<std::string> prompt;
        bool injected;
    };
    // Leading white space is skipped; then one of the tag names must match exactly, case included,
    // and be followed by `>` or white space. "<task-notifications>" goes on with an "s",
    // "<task-notification" ends too soon and "/" is not an accepted follower. A tag further into
    // the text leaves it the user's own prompt.
    const std::vector<Case> cases = {
        {"  \n<task-notification>\nThe build finished", true},
        {"<ci-monitor-event status=\"failed\">", true},
        {"<side-sessions-event\tfrom=other>", true},
        {"\t<cross-session-message>hello</cross-session-message>", true},
        {"<task-notifications>", false},
        {"<task-notification", false},
        {"<task-notification/>", false},
        {"Look at this: <task-notification>", false},
        {"< task-notification>", false},
        {"<Task-Notification>", false},
        {"Fix the build", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HookAdapter::isInjectedPrompt(c.prompt), c.injected)
            << c.prompt.value_or("(none)");
    }
}

TEST_F(HookAdapterNotificationsTest, APermissionPromptNamesTheToolAndKeepsTheWholeMessage) {
    auto hooks = claude();
    working(*hooks);
    hooks->apply(notification("permission_prompt", "Claude needs your permission to use Bash"));
    const PermissionRequest* request = shownRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->toolName, "Bash");
    EXPECT_EQ(request->summary, "Claude needs your permission to use Bash");
    // With no tool start before it, the message is all that is known: it yields a name and a
    // summary but no detail, and no offer to always allow.
    EXPECT_EQ(request->tool, std::nullopt);
    EXPECT_FALSE(request->supportsAlwaysAllow);
}

TEST_F(HookAdapterNotificationsTest, NotificationsAreSortedByTypeThenByTheirWords) {
    struct Case {
        std::optional<std::string> type;
        std::optional<std::string> message;
        SessionStatus::Case shown;
    };
    // A type that is present decides alone. The words are read, ignoring case, only when the type
    // is absent or empty: "permission granted" asks for nothing under "auth_success", while "still
    // WAITING" counts under "".
    const std::vector<Case> cases = {
        {"ToolPermission", "Tool Edit requires approval", SessionStatus::Case::needsPermission},
        {std::nullopt, "Needs PERMISSION for a tool", SessionStatus::Case::needsPermission},
        {"agent_needs_input", "Your turn", SessionStatus::Case::waitingForInput},
        {"idle_prompt", std::nullopt, SessionStatus::Case::waitingForInput},
        {std::nullopt, "Claude is Waiting for your input", SessionStatus::Case::waitingForInput},
        {"", "still WAITING", SessionStatus::Case::waitingForInput},
        {std::nullopt, "Claude finished", SessionStatus::Case::working},
        {"auth_success", "permission granted", SessionStatus::Case::working},  // unknown type
        {std::nullopt, std::nullopt, SessionStatus::Case::working},
    };
    auto hooks = claude();
    int session = 0;
    for (const auto& c : cases) {
        // Each row gets a session of its own, n-1, n-2 and so on, so a card left asking by one row
        // cannot affect the next.
        const std::string id = "n-" + std::to_string(++session);
        HookEvent prompt = event(Name::userPromptSubmit, id);
        prompt.prompt = "Go";
        // The card is working before the notification arrives, so a row that expects `working`
        // shows that the notification changed nothing.
        hooks->apply(prompt);
        HookEvent made = notification(c.type, c.message);
        made.sessionID = id;
        hooks->apply(made);
        EXPECT_TRUE(stored("claude:" + id).status.is(c.shown))
            << c.type.value_or("(none)") << " / " << c.message.value_or("(none)");
    }
}

TEST_F(HookAdapterNotificationsTest, AnUnattendedRunsNotificationsChangeNothing) {
    auto hooks = claude();
    working(*hooks);
    HookEvent made = notification("permission_prompt", "Claude needs your permission to use Bash");
    // The message is one that makes an attended session ask, as in the tests above, so this
    // variable is what holds it back.
    made.terminalEnv = {{"CLAUDE_CODE_SESSION_ATTENDED", "0"}};
    hooks->apply(made);
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::working));
    // Nor is a call remembered as the one being prompted for, which would outlast the unchanged
    // status.
    EXPECT_EQ(hooks->state("claude:s-1").hostPromptCall, std::nullopt);
}

TEST_F(HookAdapterNotificationsTest, AToolPermissionCarriesTheLastToolStartOfTheMainAgent) {
    auto hooks = claude();
    working(*hooks);
    // Without an earlier tool start there is no detail to carry.
    hooks->apply(notification("ToolPermission", "Tool Bash requires approval"));
    ASSERT_TRUE(shownRequest());
    EXPECT_EQ(shownRequest()->tool, std::nullopt);

    // Puts the card back to working, so the request read below comes from the second notification.
    working(*hooks);
    HookEvent start = event(Name::preToolUse);
    start.toolName = "Bash";
    start.tool = ToolDetail(ToolDetail::Bash{"make test", std::nullopt, false});
    start.activity = "Running make test";
    start.toolUseID = "toolu_1";
    hooks->apply(start);
    // A copy that keeps the tool name, so a match by name alone would pick this later start. What
    // sets it apart is the agent id; the other changes reveal which of the two was taken.
    HookEvent helper = start;  // a subagent's start is not the main agent's last
    helper.agentID = "agent-7";
    helper.tool = ToolDetail(ToolDetail::Bash{"rm -rf build", std::nullopt, false});
    helper.toolUseID = "toolu_2";
    hooks->apply(helper);
    hooks->apply(notification("ToolPermission", "Tool Bash requires approval"));
    ASSERT_TRUE(shownRequest());
    EXPECT_EQ(shownRequest()->toolName, "Bash");
    EXPECT_EQ(shownRequest()->tool, start.tool);
    // Still the main agent's call, although toolu_2 started after it.
    EXPECT_EQ(hooks->state("claude:s-1").hostPromptCall->toolUseID, "toolu_1");

    // Any other type of prompt takes no detail, though it remembers the call.
    working(*hooks);
    hooks->apply(start);
    hooks->apply(notification("permission_prompt", "Claude needs your permission to use Bash"));
    EXPECT_EQ(shownRequest()->tool, std::nullopt);
    EXPECT_EQ(hooks->state("claude:s-1").hostPromptCall->toolUseID, "toolu_1");
}

TEST_F(HookAdapterNotificationsTest, APromptWhileTheNotchHoldsARequestKeepsTheRecordedCall) {
    auto hooks = claude();
    working(*hooks);
    HookEvent first = event(Name::preToolUse);
    first.toolName = "Bash";
    first.toolUseID = "toolu_1";
    hooks->apply(first);
    hooks->apply(notification("permission_prompt", "Claude needs your permission to use Bash"));
    ASSERT_EQ(hooks->state("claude:s-1").hostPromptCall->toolUseID, "toolu_1");

    // This request is held with a reply pending, unlike the plain events around it. From here on
    // the engine's own prompt is not taken to be about the newest call.
    receive(*hooks, bash("d-1", "make", "toolu_2"));
    HookEvent second = event(Name::preToolUse);
    second.toolName = "Bash";
    second.toolUseID = "toolu_2";
    // Makes toolu_2 the latest tool start. Without the held request, the notification that follows
    // would record it, as the first one recorded toolu_1.
    hooks->apply(second);
    hooks->apply(notification("permission_prompt", "Claude needs your permission to use Bash"));
    EXPECT_EQ(hooks->state("claude:s-1").hostPromptCall->toolUseID, "toolu_1");
}

TEST_F(HookAdapterNotificationsTest, APermissionRequestEventShowsTheAskWithoutHoldingIt) {
    auto hooks = claude();
    working(*hooks);
    HookEvent request = bash("d-1", "make deploy");
    // `apply` takes the request as a plain event with nobody waiting for a reply, whereas
    // `receive` would hold it. That is why no decision is pending at the end.
    hooks->apply(request);
    const PermissionRequest* shown = shownRequest();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toolName, "Bash");
    EXPECT_EQ(shown->tool, request.tool);
    EXPECT_EQ(stored().lastActivity, request.tool->title());
    EXPECT_TRUE(hooks->state("claude:s-1").decisions.empty());

    // Without a tool detail the activity line stays as it was.
    working(*hooks);
    HookEvent bare = event(Name::permissionRequest);
    bare.toolName = "Mystery";
    hooks->apply(bare);
    ASSERT_TRUE(shownRequest());
    EXPECT_EQ(shownRequest()->summary, "Needs your permission");
    // This is the line the prompt in `working` left behind: an event without detail has no title
    // to put in its place. The summary likewise falls back to a fixed text.
    EXPECT_EQ(stored().lastActivity, "Thinking…");
}

TEST_F(HookAdapterNotificationsTest, ASubagentTakesTheJobOfItsOwnTypeElseNone) {
    auto hooks = claude();
    working(*hooks);
    // Three helper starts queue three jobs in this order. Two share the type Explore, which lets
    // the checks below tell the oldest match from a later one.
    for (const auto& [kind, purpose] : std::vector<std::pair<std::string, std::string>>{
             {"Explore", "map the tests"}, {"Plan", "plan the fix"}, {"Explore", "find docs"}}) {
        HookEvent start = event(Name::preToolUse);
        start.toolName = "Task";
        start.tool = ToolDetail(ToolDetail::Agent{kind, purpose});
        hooks->apply(start);
    }
    // Starts a subagent and returns the job it was given. A run missing from the list gives a
    // marker text, because an empty result already means that it is listed without a job.
    auto startSubagent = [&](const std::string& agentID, std::optional<std::string> type) {
        HookEvent made = event(Name::subagentStart);
        made.agentID = agentID;
        made.agentType = std::move(type);
        hooks->apply(made);
        for (const SubagentRun& run : stored().runningSubagents) {
            if (run.id == agentID) {
                return run.job;
            }
        }
        return std::optional<std::string>("(not listed)");
    };
    // Plan takes the middle job, past the older Explore one. Review and "explore" match nothing
    // and leave the queue alone, so a-4, with no type, gets the oldest job left, "map the tests".
    // That leaves "find docs" for a-5 and nothing for a-6.
    EXPECT_EQ(startSubagent("a-1", "Plan"), "plan the fix");
    EXPECT_EQ(startSubagent("a-2", "Review"), std::nullopt);
    EXPECT_EQ(startSubagent("a-3", "explore"), std::nullopt);  // types match exactly
    EXPECT_EQ(startSubagent("a-4", std::nullopt), "map the tests");
    EXPECT_EQ(startSubagent("a-5", "Explore"), "find docs");
    EXPECT_EQ(startSubagent("a-6", std::nullopt), std::nullopt);
    // A job leaves the queue when it is taken, so three matches empty it and no job can go to two
    // subagents.
    EXPECT_TRUE(hooks->state("claude:s-1").helperJobs.empty());
}

}  // namespace
}  // namespace brimlatch::testing
