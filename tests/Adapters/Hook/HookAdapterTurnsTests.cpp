// How a reported turn end shows on the card, and what becomes of the main
// agent's held requests at the turn's end.
#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Adapters/Engines/QwenEngineProfile.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using Name = HookEvent::Name;

// Ends turns through apply() and checks the card, the alerts, the host failure and the held
// requests that result. A test starts a turn or has requests held, may leave a next-step box
// pending or set the transcript's text by hand, and then sends a stop or a stop failure. What was
// gathered before that event decides the outcome, so it has to be in place first. Where several
// engines are compared, session ids are built from the registry's namespace so the same steps fit
// each of them.
class HookAdapterTurnsTest : public HookAdapterWorld {
  protected:
    void startTurn(HookAdapter& hooks, const std::string& session = "s-1") {
        HookEvent prompt = event(Name::userPromptSubmit, session);
        prompt.prompt = "Fix the build";
        hooks.apply(prompt);
    }
    // The response text always confirms the box, so every box made here becomes pending until the
    // turn ends.
    static HookEvent shownBox(const std::string& recap) {
        HookEvent made = event(Name::postToolUse);
        made.toolName = "NextStep";
        NextStepBox box;
        box.recap = recap;
        made.tool = ToolDetail(ToolDetail::NextStep{box});
        made.toolResponseText = "Shown in the next-step box.";
        made.toolUseID = "toolu_box";
        return made;
    }
    // Yields 5 * count - 1 characters for a positive count, four letters a word and a space
    // between words: 60 words give 240 + 59 = 299.
    std::string words(std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            // Wrapping "word" in a std::string makes the plus sign join texts; two plain literals
            // could not be added.
            text += (i ? " " : "") + std::string("word");
        }
        return text;
    }
};

TEST_F(HookAdapterTurnsTest, AStopShowsHowTheTurnEnded) {
    const std::string longText = words(60);  // 299 characters
    struct Case {
        std::string name;
        std::optional<std::string> turnText;  // from the transcript
        std::optional<std::string> box;       // a shown next-step box's recap
        // Changes the plain stop event for its case, just before the event is applied.
        std::function<void(HookEvent&)> shape;
        SessionStatus status;
        std::optional<std::string> line;  // the activity line when not done
        bool announced;
        bool boxOnCard;
    };
    // A shown box's recap wins over both the message and the transcript's text. Without a box, the
    // stop's own message or the transcript's text becomes the summary. With none of them the turn
    // is done without a summary, unless the engine states that it reports its last message: then
    // the missing message means idle.
    const std::vector<Case> cases = {
        {"its last message", std::nullopt, std::nullopt,
         [](HookEvent& stop) { stop.lastAssistantMessage = "All tests pass."; },
         SessionStatus::done("All tests pass."), std::nullopt, true, false},
        {"the transcript's text", "Rebuilt the cache.", std::nullopt, [](HookEvent&) {},
         SessionStatus::done("Rebuilt the cache."), std::nullopt, true, false},
        {"no prose from an engine that does not say", std::nullopt, std::nullopt, [](HookEvent&) {},
         SessionStatus::done(), std::nullopt, true, false},
        {"no prose from an engine that says", std::nullopt, std::nullopt,
         [](HookEvent& stop) { stop.reportsLastAssistantMessage = true; }, SessionStatus::idle(),
         "Stopped", false, false},
        {"an ordinary stop reason", std::nullopt, std::nullopt,
         [](HookEvent& stop) {
             // A stop reason alone does not make an interruption; this one ends the turn as done.
             stop.stopReason = "end_turn";
             stop.lastAssistantMessage = "Done.";
         },
         SessionStatus::done("Done."), std::nullopt, true, false},
        {"cancelled, with a box", std::nullopt, "Pick the next step",
         [](HookEvent& stop) {
             // Cancelling beats everything else: neither the message nor the pending box reaches
             // the card, and no alert is raised.
             stop.stopReason = "Canceled";
             stop.lastAssistantMessage = "Half way.";
         },
         SessionStatus::idle(), "Interrupted", false, false},
        {"interrupted", std::nullopt, std::nullopt,
         [](HookEvent& stop) { stop.stopReason = "INTERRUPTED"; }, SessionStatus::idle(),
         "Interrupted", false, false},
        {"a stop hook keeps it going, with a box", std::nullopt, "Pick the next step",
         [](HookEvent& stop) {
             // The turn goes on after this stop, so the box appears on the card but no alert is
             // raised.
             stop.stopHookActive = true;
             stop.lastAssistantMessage = "Checking once more.";
         },
         SessionStatus::done("Pick the next step"), std::nullopt, false, true},
        {"a shown box", "Fixed it.", "Pick the next step", [](HookEvent&) {},
         SessionStatus::done("Pick the next step"), std::nullopt, true, true},
        {"a long box recap stays whole", std::nullopt, longText, [](HookEvent&) {},
         SessionStatus::done(longText), std::nullopt, true, true},
    };
    auto hooks = claude();
    int session = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one adapter, so each gets a session of its own, t-1, t-2 and so on, and
        // finds no box or text from another.
        const std::string sessionID = "t-" + std::to_string(++session);
        const std::string id = "claude:" + sessionID;
        startTurn(*hooks, sessionID);
        if (c.box) {
            HookEvent shown = shownBox(*c.box);
            shown.sessionID = sessionID;
            hooks->apply(shown);
        }
        // Set by hand in place of a transcript reading. It has to come after the prompt and before
        // the stop, which uses it.
        hooks->state(id).turnAssistantText = c.turnText;
        HookEvent stop = event(Name::stop, sessionID);
        c.shape(stop);
        // Read right before the stop, so alerts raised by the prompt or the box are not counted as
        // the stop's.
        const int alerts = store->alertRevision();
        hooks->apply(stop);
        const Session& ended = stored(id);
        EXPECT_EQ(ended.status, c.status) << ended.status.debugLabel();
        if (c.line) {
            EXPECT_EQ(ended.lastActivity, c.line);
        }
        EXPECT_EQ(store->alertRevision() > alerts, c.announced);
        EXPECT_EQ(ended.card->nextStep.has_value(), c.boxOnCard);
        // The pending box is used up or dropped in every case, including the cancelled one, so it
        // cannot turn up at the end of a later turn.
        EXPECT_EQ(hooks->state(id).pendingNextStep, std::nullopt);
    }
}

TEST_F(HookAdapterTurnsTest, APlainSummaryIsCutShorterThanABoxRecap) {
    auto hooks = claude();
    startTurn(*hooks);
    HookEvent stop = event(Name::stop);
    // The same 299 characters that stay whole as a box recap in the test above.
    stop.lastAssistantMessage = words(60);
    hooks->apply(stop);
    const auto* done = stored().status.as<SessionStatus::Done>();
    ASSERT_TRUE(done && done->summary);
    // The size is in bytes, and the closing ellipsis takes three of them in UTF-8, so the visible
    // text is a little shorter than the size suggests.
    EXPECT_LT(done->summary->size(), 130u);
    EXPECT_TRUE(done->summary->starts_with("word word"));
    EXPECT_TRUE(done->summary->ends_with("…"));
}

TEST_F(HookAdapterTurnsTest, AFailedTurnIsReportedOnceAndNamesItsHost) {
    struct Case {
        std::string name;
        std::shared_ptr<const EngineProfile> profile;
        AgentKind kind;
        std::map<std::string, std::string> env;
        std::string host;
    };
    // The two Claude rows share profile and kind. The entry point in the environment alone turns
    // the host's name from Claude Code into Claude.
    const std::vector<Case> cases = {
        {"terminal",
         std::make_shared<ClaudeEngineProfile>(),
         AgentKind::claudeCode,
         {},
         "Claude Code"},
        {"desktop app",
         std::make_shared<ClaudeEngineProfile>(),
         AgentKind::claudeCode,
         {{"CLAUDE_CODE_ENTRYPOINT", "claude-desktop"}},
         "Claude"},
        {"codex", std::make_shared<CodexEngineProfile>(), AgentKind::codex, {}, "Codex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hooks = adapter(c.profile, c.kind);
        // The registry supplies the prefix under which the session is stored, so the lookups below
        // work for Claude and Codex alike.
        const std::string id = AgentRegistry::engine(c.kind).idNamespace + ":s-1";
        HookEvent prompt = event(Name::userPromptSubmit);
        prompt.terminalEnv = c.env;
        hooks->apply(prompt);
        // Leaves a box pending that the failure must throw away; its recap is never to reach the
        // card.
        hooks->apply(shownBox("Never shown"));
        ASSERT_TRUE(hooks->state(id).pendingNextStep);

        HookEvent failed = event(Name::stopFailure);
        // The prompt's identifier becomes the failure's turn identifier, which is how the first
        // report can be told from the second.
        failed.promptID = "turn-1";
        failed.turnError = "rate_limit";
        hooks->apply(failed);
        EXPECT_EQ(stored(id).lastActivity, "Failed");
        EXPECT_EQ(hooks->state(id).pendingNextStep, std::nullopt);
        auto failure = store->hostFailure(id);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->turnID, "turn-1");
        EXPECT_EQ(failure->reason, HostFailure::Reason::turnFailed);
        EXPECT_EQ(failure->hostName, c.host);
        EXPECT_EQ(failure->error, "rate_limit");

        // Reported again: the failure on the card stays the first one.
        HookEvent again = failed;
        // Both the turn and the error differ from the first report, so an overwritten failure
        // would show in either field.
        again.promptID = "turn-2";
        again.turnError = "overloaded";
        hooks->apply(again);
        EXPECT_EQ(store->hostFailure(id)->turnID, "turn-1");
        EXPECT_EQ(store->hostFailure(id)->error, "rate_limit");
    }
}

TEST_F(HookAdapterTurnsTest, AFailureWithoutATurnGetsAnIdentifierOfItsOwn) {
    auto hooks = claude();
    startTurn(*hooks);
    // This event carries neither a prompt identifier nor an error. The first is replaced by a
    // generated one, since a failure needs an identity, while the error stays empty.
    hooks->apply(event(Name::stopFailure));
    auto failure = store->hostFailure("claude:s-1");
    ASSERT_TRUE(failure && failure->turnID);
    EXPECT_EQ(failure->turnID->size(), 36u);
    EXPECT_EQ(failure->error, std::nullopt);
}

TEST_F(HookAdapterTurnsTest, AtTheTurnsEndTheMainAgentsRequestsGoUnlessTheirPromptStillWaits) {
    struct Case {
        std::string name;
        std::shared_ptr<const EngineProfile> profile;
        AgentKind kind;
        bool liveKept;
    };
    // Only the Codex row expects the main agent's live request to outlast the stop; with Claude
    // and Qwen the stop releases it.
    const std::vector<Case> cases = {
        {"claude", std::make_shared<ClaudeEngineProfile>(), AgentKind::claudeCode, false},
        {"qwen", std::make_shared<QwenEngineProfile>(), AgentKind::qwen, false},
        {"codex", std::make_shared<CodexEngineProfile>(), AgentKind::codex, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hooks = adapter(c.profile, c.kind);
        const std::string space = AgentRegistry::engine(c.kind).idNamespace;
        const std::string id = space + ":s-1";
        auto asked = [&](const std::string& decisionID, const std::string& command,
                         std::optional<std::string> agentID) {
            HookEvent made = bash(decisionID, command);
            // The request has to name the same engine as the adapter, so that it lands on the
            // session the checks look at.
            made.engine = space;
            made.agentID = std::move(agentID);
            auto reply = receive(*hooks, made);
            // The last decision belongs to this request only until the next one arrives, so it is
            // picked up right after receive().
            return std::make_pair(decisions.back(), reply);
        };
        auto [live, liveReply] = asked("d-1", "make", std::nullopt);
        auto [handed, handedReply] = asked("d-2", "make test", std::nullopt);
        auto [helper, helperReply] = asked("d-3", "ls", "agent-1");
        // Handing a request back ends the wait for its answer but leaves it among the asks, which
        // is why three are still counted.
        hooks->handBack(handed, id, true, "the user looked");
        ASSERT_EQ(asks(id).size(), 3u);

        hooks->apply(event(Name::stop));
        EXPECT_EQ(liveReply->calls, c.liveKept ? 0 : 1);
        // A request kept past the stop is marked as having outlived its turn; one released by the
        // stop is not.
        EXPECT_EQ(live->outlivedItsTurn, c.liveKept);
        // One reply over the hand-back and the stop together: the request is not answered a second
        // time when it is taken off.
        EXPECT_EQ(handedReply->calls, 1);
        EXPECT_EQ(helperReply->calls, 0);
        std::vector<std::string> left;
        for (const PendingAsk& ask : asks(id)) {
            left.push_back(ask.id);
        }
        // The handed-back d-2 goes with every engine, even the one that keeps live requests, and
        // the subagent's d-3 stays with every engine.
        const std::vector<std::string> kept =
            c.liveKept ? std::vector<std::string>{"d-1", "d-3"} : std::vector<std::string>{"d-3"};
        EXPECT_EQ(left, kept);
    }
}

TEST_F(HookAdapterTurnsTest, ATurnEndWithOnlyASubagentsRequestLeavesItAlone) {
    auto hooks = claude();
    // With the Claude profile a main agent's request would not survive a turn's end, so the
    // agent's identifier is what protects this one.
    HookEvent made = bash("d-1", "ls");
    made.agentID = "agent-1";
    auto reply = receive(*hooks, made);
    hooks->apply(event(Name::stopFailure));
    EXPECT_EQ(reply->calls, 0);
    ASSERT_EQ(asks().size(), 1u);
    // Still being listed is not enough: the request must also remain answerable, as it was before
    // the failed turn.
    EXPECT_TRUE(asks()[0].isLive);
}

}  // namespace
}  // namespace brimlatch::testing
