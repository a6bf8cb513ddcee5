// Following a session's transcript: real files the test appends to, read by
// a real follower, applied on the virtual clock.
#include <unistd.h>

#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/ClaudeTranscriptLines.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ScopedEnvironment.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using namespace ClaudeLines;
using Name = HookEvent::Name;

// Writes a transcript file, lets the session's follower read it and checks what the adapter does
// with the readings. A prompt event carrying the file's path starts the follower, and settle()
// first lets it read and then runs the actor's queue, so appended lines have no effect on the
// session before that. The first reading is a baseline, and what is appended later can release
// requests or fail the turn. Tests that loop over cases remove the card before each pass and
// forget the session after it, because both would otherwise carry over.
class HookAdapterTranscriptsTest : public HookAdapterWorld {
  protected:
    std::filesystem::path transcript = folder / "session.jsonl";

    /// A Claude adapter following `history`, whose first reading has been
    /// applied; the session is working on a prompt.
    std::shared_ptr<HookAdapter> following(const std::string& history) {
        // The history must be on disk before the prompt starts the follower, and it must be
        // settled before returning. Anything a test appends afterwards then counts as new instead
        // of joining the baseline.
        writeFixture(transcript, history);
        auto hooks = claude();
        hooks->apply(prompted());
        settle(*hooks);
        return hooks;
    }
    HookEvent prompted() const {
        HookEvent start = event(Name::userPromptSubmit);
        start.prompt = "Fix the build";
        // The path on the event is what tells the adapter which file to follow.
        start.transcriptPath = transcript.string();
        start.ttyOwnerPID = ::getpid();  // a live terminal: the sweep keeps the card
        return start;
    }
    /// Lets the follower read what was written and applies its readings.
    void settle(HookAdapter& hooks, const std::string& id = "claude:s-1") {
        // Looks the session up without creating it, so a wrong id is reported here instead of
        // producing an empty state.
        HookSessionState* held = hooks.existingState(id);
        // A fatal assertion in a helper leaves just the helper. The calling test runs on, and its
        // own expectations may then fail as well.
        ASSERT_TRUE(held && held->tailer) << "no follower for " << id;
        // The order matters: the follower has to finish reading before the actor's queue runs,
        // since that queue is what applies the reading to the session.
        held->tailer->settleForTesting();
        actor.runPending();
    }
    // Carries no tool call identifier, so the request is not tied to a particular call in the
    // transcript.
    HookEvent subagentBash(const std::string& decisionID) const {
        HookEvent made = bash(decisionID, "ls");
        made.agentID = "agent-1";
        made.agentType = "Explore";
        return made;
    }
};

TEST_F(HookAdapterTranscriptsTest, AResultForAHeldCallReleasesItAsResolvedWhereTheSessionRuns) {
    struct Case {
        bool desktopHosted;
        std::string activity;
    };
    for (const Case& c : {Case{false, "Resolved in terminal"}, Case{true, "Resolved in Claude"}}) {
        SCOPED_TRACE(c.activity);
        // Takes away the card of the pass before, whose activity line and terminal would otherwise
        // leak into this one.
        store->remove("claude:s-1");
        // The call's start is already part of the baseline, so its result is the one new thing the
        // next reading brings.
        auto hooks = following(prompt("Fix the build") + toolUse("toolu_1", "make"));
        auto reply = receive(*hooks, bash("d-1", "make", "toolu_1"));
        ASSERT_EQ(asks().size(), 1u);
        if (c.desktopHosted) {
            // Changes the terminal on the stored card itself. Both passes release the request the
            // same way, and the bundle identifier decides whether the line names the terminal or
            // Claude.
            store->send(CardEvent::touched(), "claude:s-1", true, currentDate(),
                        [](Session& session) {
                            session.terminal.bundleID = "com.anthropic.claudefordesktop";
                        });
        }

        append(transcript, toolResult("toolu_1"));
        settle(*hooks);

        EXPECT_EQ(reply->calls, 1);
        EXPECT_EQ(reply->bytes, std::nullopt) << "released: an empty reply";
        EXPECT_TRUE(asks().empty());
        EXPECT_EQ(stored().lastActivity, c.activity);
        hooks->forget("claude:s-1");
    }
}

TEST_F(HookAdapterTranscriptsTest, TheFirstReadingOfALongHistoryIsABaselineThatActsOnNothing) {
    std::string history = prompt("Fix the build");
    // An interruption, an API error and a new prompt follow at i = 0, 50, 100, 150, 200 and 250,
    // so the history holds six of each that must not be acted on.
    for (int i = 0; i < 300; ++i) {
        const std::string id = "toolu_h" + std::to_string(i);
        history += toolUse(id, "step " + std::to_string(i)) + toolResult(id);
        if (i % 50 == 0) {
            history += interrupted() + apiError("overloaded") + prompt("again");
        }
    }
    // The held call's own result is in the history, and so are results for
    // calls nobody announced.
    history += toolUse("toolu_1", "make") + toolResult("toolu_1") + prompt("Go on");
    writeFixture(transcript, history);
    auto hooks = claude();
    hooks->apply(prompted());
    // Both requests are held before the first reading is applied. If the baseline were treated as
    // news, the result for toolu_1 would release the first and the unannounced results could
    // release the second.
    auto gated = receive(*hooks, bash("d-1", "make", "toolu_1"));
    auto ungated = receive(*hooks, bash("d-2", "ls"));
    ASSERT_EQ(asks().size(), 2u);
    const SessionStatus before = stored().status;

    settle(*hooks);

    EXPECT_EQ(gated->calls, 0);
    EXPECT_EQ(ungated->calls, 0);
    EXPECT_EQ(asks().size(), 2u);
    EXPECT_EQ(stored().status, before);
    // Acting on the old API errors would leave a failure here.
    EXPECT_EQ(store->hostFailure("claude:s-1"), std::nullopt);
    EXPECT_TRUE(stored().isAdmitted()) << "a reading proves the session";
}

TEST_F(HookAdapterTranscriptsTest, AnUngatedRequestGoesOnlyForTheMainAgentAndAnUnannouncedResult) {
    struct Case {
        std::string name;
        bool subagent;
        bool resultAnnounced;
        bool released;
    };
    // The request names no call, so the appended result cannot be matched to it by identifier. The
    // adapter goes by two signs: whether the result's call was announced by a hook, and whether
    // the request is the main agent's.
    const std::vector<Case> cases = {
        {"main agent, unannounced result", false, false, true},
        {"main agent, every result announced", false, true, false},
        {"subagent, unannounced result", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->remove("claude:s-1");
        auto hooks = following(prompt("Fix the build"));
        auto reply = receive(*hooks, c.subagent ? subagentBash("d-1") : bash("d-1", "ls"));
        if (c.resultAnnounced) {
            // Stands in for a hook having announced toolu_7, without sending a start that might
            // bind the request.
            hooks->state("claude:s-1").recentCallIDs.push_back("toolu_7");
        }

        append(transcript, toolResult("toolu_7"));
        settle(*hooks);

        EXPECT_EQ(reply->calls, c.released ? 1 : 0);
        EXPECT_EQ(asks().size(), c.released ? 0u : 1u);
        hooks->forget("claude:s-1");
    }
}

TEST_F(HookAdapterTranscriptsTest, AnAbortReleasesTheMainAgentsRequestsUnlessANewTurnFollowed) {
    struct Case {
        std::string name;
        std::string appended;
        bool interrupts;
    };
    // In the second case the interruption and the next prompt arrive in one reading. The
    // interrupted turn is no longer the current one by then, so the held request stays.
    const std::vector<Case> cases = {
        {"aborted", interrupted(), true},
        {"aborted, then the next prompt", interrupted() + prompt("Try again"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->remove("claude:s-1");
        auto hooks = following(prompt("Fix the build") + toolUse("toolu_1", "make"));
        auto main = receive(*hooks, bash("d-1", "make", "toolu_1"));
        auto helper = receive(*hooks, subagentBash("d-2"));

        append(transcript, c.appended);
        settle(*hooks);

        EXPECT_EQ(main->calls, c.interrupts ? 1 : 0);
        // Holds in both cases: a release sends an empty reply, and an untouched request has sent
        // none.
        EXPECT_EQ(main->bytes, std::nullopt);
        EXPECT_EQ(helper->calls, 0) << "a subagent's request is not the interrupted turn's";
        hooks->forget("claude:s-1");
    }
}

// Needs the turn endings (closing the tools, reporting the failure).
TEST_F(HookAdapterTranscriptsTest, AnAppendedFailedTurnWhileWorkingFailsTheCardOnce) {
    auto hooks = following(prompt("Fix the build") + toolUse("toolu_1", "make"));
    // The failure is reported only for a turn that is still running, so the card has to be working
    // before the error is appended.
    ASSERT_TRUE(stored().status.is(SessionStatus::Case::working));
    hooks->state("claude:s-1").toolsInFlight = 1;  // "make" still runs

    append(transcript, apiError("rate_limit"));
    settle(*hooks);

    // The failed turn closes its tools, which takes the count set by hand above back to zero.
    EXPECT_EQ(hooks->state("claude:s-1").toolsInFlight, 0);
    auto failure = store->hostFailure("claude:s-1");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::failed));

    // Causes one more reading after the failure. The card must keep the very same failure, not a
    // second one with new details.
    append(transcript, reply("retrying"));
    settle(*hooks);
    EXPECT_EQ(store->hostFailure("claude:s-1"), failure) << "one failure, reported once";
}

TEST_F(HookAdapterTranscriptsTest, AFailureCountedWhenTheTurnNoLongerRunsReportsNothing) {
    struct Case {
        std::string name;
        bool finishedFirst;
        std::string appended;
    };
    // Two ways for the failure to come too late: the card has already finished, or the same
    // reading shows a newer prompt after the error.
    const std::vector<Case> cases = {
        {"on a finished card", true, apiError("rate_limit")},
        {"the next turn already started", false, apiError("rate_limit") + prompt("Try again")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->remove("claude:s-1");
        auto hooks = following(prompt("Fix the build"));
        auto main = receive(*hooks, bash("d-1", "make"));
        if (c.finishedFirst) {
            // Ends the turn in the store directly, past the adapter, so the adapter first meets
            // the finished card when the error is read.
            store->send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done"),
                                             CardEvent::Evidence::reported()),
                        "claude:s-1", true, currentDate());
        }
        hooks->state("claude:s-1").recentCallIDs.clear();

        append(transcript, c.appended);
        settle(*hooks);

        EXPECT_EQ(store->hostFailure("claude:s-1"), std::nullopt);
        EXPECT_FALSE(stored().status.is(SessionStatus::Case::failed));
        // A failure that is not reported must not release the held request either.
        EXPECT_EQ(main->calls, 0);
        hooks->forget("claude:s-1");
    }
}

TEST_F(HookAdapterTranscriptsTest, ReadingsCarryContextAndThePromptCacheOnlyAsTheyAre) {
    // Set here, the window's switch is not looked up in the login shell.
    ScopedEnvironment environment;
    environment.set("CLAUDE_CODE_DISABLE_1M_CONTEXT", "0");
    auto hooks = following(prompt("Fix the build"));
    nlohmann::json record = assistantRecord(
        nlohmann::json::array({{{"type", "text"}, {"text", "Looking"}}}), "2026-05-09T10:00:01Z");
    // The usage entry is what gives the reading a context; its 5000 input tokens come back as the
    // card's token count.
    record["message"]["usage"] = {{"input_tokens", 5000}};
    append(transcript, line(record));
    settle(*hooks);
    ASSERT_TRUE(stored().context);
    EXPECT_EQ(stored().context->tokens, 5000);
    EXPECT_EQ(stored().context->model, "claude-opus-4-7");
    // Compared loosely because the limit comes from the model's window and not from the transcript
    // record.
    EXPECT_GT(stored().context->limit, 5000);
    EXPECT_EQ(hooks->state("claude:s-1").turnAssistantText, "Looking");

    // Plants an empty prompt cache on the card, so the next reading visibly replaces it.
    store->send(CardEvent::touched(), "claude:s-1", true, currentDate(),
                [](Session& session) { session.promptCache = PromptCache{}; });
    append(transcript, reply("Still looking"));
    settle(*hooks);
    EXPECT_EQ(stored().context->tokens, 5000) << "a reading without usage keeps the context";
    EXPECT_NE(stored().promptCache, std::optional(PromptCache{})) << "the transcript's cache wins";
    EXPECT_EQ(stored().promptCache, hooks->state("claude:s-1").transcript.snapshot->promptCache);
    EXPECT_EQ(hooks->state("claude:s-1").lastAssistantText, "Still looking");
}

TEST_F(HookAdapterTranscriptsTest, AFollowerThatGaveUpIsStartedAgainByTheNextEventWithAPath) {
    auto hooks = claude();
    hooks->apply(prompted());  // the file does not exist yet
    // With no file there is no reading to prove the session, so the card is admitted by hand.
    store->admit("claude:s-1");
    // Moves the virtual clock on by 2 seconds at a time until the follower gives up. The limit of
    // 400 rounds, 800 virtual seconds, keeps a follower that never does from hanging the test.
    for (int i = 0; i < 400 && !hooks->state("claude:s-1").tailer->hasGivenUp(); ++i) {
        actor.advance(2s);
        settle(*hooks);
    }
    ASSERT_TRUE(hooks->state("claude:s-1").tailer->hasGivenUp());

    HookEvent pathless = event(Name::preToolUse);
    pathless.ttyOwnerPID = ::getpid();
    hooks->apply(pathless);
    EXPECT_TRUE(hooks->state("claude:s-1").tailer->hasGivenUp()) << "no path, nothing to restart";

    writeFixture(transcript, prompt("Fix the build") + reply("On it"));
    // The same prompt event as at the start, but now the file exists. The path on it restarts the
    // follower.
    hooks->apply(prompted());
    ASSERT_FALSE(hooks->state("claude:s-1").tailer->hasGivenUp());
    settle(*hooks);
    // Even a first reading fills in the assistant's last text; being a baseline stops it from
    // acting on requests and failures.
    EXPECT_EQ(hooks->state("claude:s-1").lastAssistantText, "On it");
}

}  // namespace
}  // namespace brimlatch::testing
