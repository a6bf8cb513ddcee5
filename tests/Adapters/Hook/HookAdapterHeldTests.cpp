// Held requests of the hook adapter: shown on the card, answered with the
// engine's exact decision bytes, handed back, released by the session's own
// events, and taken in or routed at intake.
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Adapters/Engines/CursorEngineProfile.hpp"
#include "Adapters/Engines/QwenEngineProfile.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Name = HookEvent::Name;
using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;
using Outcome = ActionDispatcher::DecisionOutcome;

// Replies are compared byte for byte, so key order and spacing count. Keys stand in alphabetical
// order at each level, which is why decision comes before hookEventName.
constexpr const char* plainAllow =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})";

// One question with two options. Answers pick options by position from zero, so {{1}} means the
// first question is answered with SQLite.
AgentInquiry pickOne() {
    AgentInquiry inquiry;
    inquiry.questions.push_back(
        AgentQuestion{"Which database?",
                      {{"Postgres", std::nullopt}, {"SQLite", std::nullopt}},
                      std::nullopt,
                      false});
    return inquiry;
}

// Gives the held-request tests their own suite name. Most of them hand a request to receive(),
// keep the reply it returns, and read from its call count and bytes whether the engine was
// answered, released or left waiting.
class HookAdapterHeldTest : public HookAdapterWorld {};

TEST_F(HookAdapterHeldTest, EachAnswerWritesTheEnginesDecisionAndMovesTheCardOn) {
    // One row of the answer table. shape edits the plain Bash request before it is received;
    // bytes, next and activity are the reply, card status and card line expected after the control
    // is applied.
    struct Case {
        std::string name;
        Control control;
        std::function<void(HookEvent&)> shape;
        std::string bytes;
        SessionStatus::Case next;
        std::string activity;
    };
    // The first suggestion names "session" as its destination and the second names none. An
    // "always" answer sends both back with "localSettings", so the destination is set by the
    // answer and not copied from the suggestion.
    const std::string twoRules =
        R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"make:*"}],)"
        R"("behavior":"allow","destination":"session"},{"type":"addDirectories",)"
        R"("directories":["/work/app/out"]}])";
    const std::vector<Case> cases = {
        {"once",
         Control::approve(Scope::once),
         {},
         plainAllow,
         SessionStatus::Case::working,
         "Allowed from notch"},
        {"always with two rules", Control::approve(Scope::always),
         [&](HookEvent& e) { e.permissionSuggestionsJSON = twoRules; },
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[)"
         R"({"behavior":"allow","destination":"localSettings","rules":[{"ruleContent":"make:*",)"
         R"("toolName":"Bash"}],"type":"addRules"},{"destination":"localSettings",)"
         R"("directories":["/work/app/out"],"type":"addDirectories"}]},)"
         R"("hookEventName":"PermissionRequest"}})",
         SessionStatus::Case::working, "Allowed (always) from notch"},
        {"always without suggestions",
         Control::approve(Scope::always),
         {},
         plainAllow,
         SessionStatus::Case::working,
         "Allowed (always) from notch"},
        {"always with unreadable suggestions", Control::approve(Scope::always),
         [](HookEvent& e) { e.permissionSuggestionsJSON = R"([1,2])"; }, plainAllow,
         SessionStatus::Case::working, "Allowed (always) from notch"},
        {"session",
         Control::approve(Scope::session),
         {},
         plainAllow,
         SessionStatus::Case::working,
         "Allowed (session) from notch"},
        {"plan without text or mode",
         Control::approvePlan(),
         {},
         plainAllow,
         SessionStatus::Case::working,
         "Plan approved from notch"},
        {"plan with text and mode", Control::approvePlan("acceptEdits"),
         [](HookEvent& e) { e.rawPlan = "1. Build"; },
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":)"
         R"({"plan":"1. Build"},"updatedPermissions":[{"destination":"session",)"
         R"("mode":"acceptEdits","type":"setMode"}]},"hookEventName":"PermissionRequest"}})",
         SessionStatus::Case::working, "Plan approved (acceptEdits) from notch"},
        {"answer", Control::answer({{1}}),
         [](HookEvent& e) {
             // Turns the Bash request into a question. Both forms are needed: the parsed inquiry
             // gives the labels to choose from, and the raw JSON is what goes back to the engine.
             e.toolName = "AskUserQuestion";
             e.tool = ToolDetail(ToolDetail::Question{pickOne()});
             // The reply repeats these questions beside an answers object keyed by the question
             // text. Selection {{1}} thus becomes "Which database?":"SQLite".
             e.rawQuestionsJSON =
                 R"([{"question":"Which database?","options":[{"label":"Postgres"},{"label":"SQLite"}]}])";
         },
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":)"
         R"({"Which database?":"SQLite"},"questions":[{"options":[{"label":"Postgres"},)"
         R"({"label":"SQLite"}],"question":"Which database?"}]}},)"
         R"("hookEventName":"PermissionRequest"}})",
         SessionStatus::Case::working, "Answered from notch"},
        {"deny with a note",
         Control::denyWithMessage("Use make instead"),
         {},
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Use make instead"},)"
         R"("hookEventName":"PermissionRequest"}})",
         SessionStatus::Case::idle,
         "Sent feedback from notch"},
        {"deny",
         Control::deny(),
         {},
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny",)"
         R"("message":"Denied from Brimlatch"},"hookEventName":"PermissionRequest"}})",
         SessionStatus::Case::idle,
         "Denied from notch"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh session because the store is shared between rounds. After the
        // "session" case, for instance, a reused card would carry the grant and answer the next
        // request without showing an ask.
        const std::string session = "s-" + std::to_string(++round);
        auto hooks = claude();
        HookEvent asked = bash("d-1", "make", std::nullopt, session);
        // Rows with {} hold an empty std::function, and calling one throws std::bad_function_call.
        if (c.shape) {
            c.shape(asked);
        }
        auto reply = receive(*hooks, asked);
        const std::string id = "claude:" + session;
        ASSERT_EQ(asks(id).size(), 1u);
        EXPECT_TRUE(asks(id)[0].isLive);

        // No request is named, so the oldest live one is taken, which is the sole one held in this
        // session.
        EXPECT_EQ(hooks->resolveDecision(c.control, id, std::nullopt), Outcome::resolved);
        EXPECT_EQ(reply->calls, 1);
        EXPECT_EQ(reply->bytes, c.bytes);
        EXPECT_TRUE(asks(id).empty());
        // Approvals and answers put the card back to working, while both kinds of denial leave it
        // idle.
        EXPECT_EQ(stored(id).status.kind(), c.next);
        EXPECT_EQ(stored(id).lastActivity, c.activity);
        // The request is answered once: another answer finds nothing held.
        EXPECT_EQ(hooks->resolveDecision(c.control, id, std::nullopt), Outcome::nothingHeld);
        // The late answer must not reach the reply a second time; the engine has already had its
        // decision.
        EXPECT_EQ(reply->calls, 1);
    }
}

TEST_F(HookAdapterHeldTest, TheNamedOrElseTheOldestLiveRequestIsAnswered) {
    auto hooks = claude();
    auto first = receive(*hooks, bash("d-1", "make", "call-1"));
    auto second = receive(*hooks, bash("d-2", "make test", "call-2"));
    auto third = receive(*hooks, bash("d-3", "make lint", "call-3"));
    // The middle request is named so that neither an oldest-first nor a newest-first pick could
    // pass by chance.
    EXPECT_EQ(hooks->resolveDecision(Control::approve(Scope::once), "claude:s-1", "d-2"),
              Outcome::resolved);
    EXPECT_EQ(second->bytes, plainAllow);
    // A named request that is gone gives staleRequest while others are still held. That differs
    // from nothingHeld, and the answer must not slide over to d-1 or d-3.
    EXPECT_EQ(hooks->resolveDecision(Control::deny(), "claude:s-1", "d-2"), Outcome::staleRequest);
    EXPECT_EQ(first->calls + third->calls, 0);
    // With no name given the oldest live request, d-1, gets the answer, and d-3 stays on the card.
    EXPECT_EQ(hooks->resolveDecision(Control::approve(Scope::once), "claude:s-1", std::nullopt),
              Outcome::resolved);
    EXPECT_EQ(first->bytes, plainAllow);
    EXPECT_EQ(third->calls, 0);
    ASSERT_EQ(asks().size(), 1u);
    EXPECT_EQ(asks()[0].id, "d-3");
    // A session that holds no request reports nothingHeld, the same outcome as one whose requests
    // have all been answered.
    EXPECT_EQ(hooks->resolveDecision(Control::deny(), "claude:other", std::nullopt),
              Outcome::nothingHeld);
}

TEST_F(HookAdapterHeldTest, AnAnswerThatCannotBePutToTheAgentLeavesTheRequestHeld) {
    auto hooks = claude();
    AgentInquiry two = pickOne();
    two.questions.push_back(
        AgentQuestion{"Which port?", {{"5432", std::nullopt}}, std::nullopt, false});
    HookEvent form = bash("d-1", "unused");
    form.toolName = "AskUserQuestion";
    form.tool = ToolDetail(ToolDetail::Question{two});
    form.rawQuestionsJSON = R"([{"question":"Which database?"},{"question":"Which port?"}])";
    auto reply = receive(*hooks, form);
    // A question arrives as a permission request too, but its tool detail makes the card wait for
    // input instead of asking for a permission.
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::waitingForInput));
    // Three ways to be incomplete or out of range for two questions: {{0}} leaves out the second
    // question, {{0}, {}} selects nothing for it, and {{0}, {7}} picks option 7 where option 0 is
    // the last.
    for (const auto& selections :
         std::vector<std::vector<std::vector<std::int64_t>>>{{{0}}, {{0}, {}}, {{0}, {7}}}) {
        EXPECT_EQ(hooks->resolveDecision(Control::answer(selections), "claude:s-1", "d-1"),
                  Outcome::inexpressible);
    }
    // A refused answer must not use up the request: the engine is still waiting and the ask stays
    // live, so a complete answer can still follow.
    EXPECT_EQ(reply->calls, 0);
    ASSERT_EQ(asks().size(), 1u);
    EXPECT_TRUE(asks()[0].isLive);
}

TEST_F(HookAdapterHeldTest, OnlyTheMainAgentsAnswerInItsTurnMovesTheCard) {
    auto hooks = claude();
    hooks->apply(event(Name::userPromptSubmit));
    HookEvent helper = bash("d-1", "make");
    // With an agent identifier the request belongs to a subagent. Denying it stops that helper's
    // call, not the main turn, so the card must not go idle.
    helper.agentID = "agent-1";
    receive(*hooks, helper);
    hooks->resolveDecision(Control::deny(), "claude:s-1", "d-1");
    // No status proposed: the card falls back from the request it stood for.
    EXPECT_FALSE(stored().status.is(SessionStatus::Case::idle));

    receive(*hooks, bash("d-2", "make"));
    // The flag is set by hand on the request received last, to stand for a turn that has moved on
    // while the request was held.
    decisions.back()->outlivedItsTurn = true;
    hooks->resolveDecision(Control::deny(), "claude:s-1", "d-2");
    EXPECT_FALSE(stored().status.is(SessionStatus::Case::idle));

    // The same denial from the main agent within its turn does go idle. This shows that the two
    // checks above fail to reach idle because of the agent and the flag, not because denials have
    // no effect.
    receive(*hooks, bash("d-3", "make"));
    hooks->resolveDecision(Control::deny(), "claude:s-1", "d-3");
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::idle));
}

TEST_F(HookAdapterHeldTest, TheSessionGrantAnswersLaterPermissionsButNeverPlansOrQuestions) {
    auto hooks = claude();
    receive(*hooks, bash("d-1", "make"));
    // The session scope answers this request and also sets autoApprovePermissions on the stored
    // session, which later requests are checked against.
    hooks->resolveDecision(Control::approve(Scope::session), "claude:s-1", "d-1");
    EXPECT_TRUE(stored().autoApprovePermissions);

    // A different command is used to show that the grant covers the session's tool permissions and
    // is not tied to the command that was approved.
    auto later = receive(*hooks, bash("d-2", "rm -rf build"));
    EXPECT_EQ(later->bytes, plainAllow);
    EXPECT_TRUE(asks().empty());

    // Plans and questions need a person's choice, so the grant must pass them by. Both are held
    // without a reply and appear as two asks.
    HookEvent plan = bash("d-3", "unused");
    plan.toolName = "ExitPlanMode";
    plan.tool = ToolDetail(ToolDetail::Plan{"1. Build"});
    auto planReply = receive(*hooks, plan);
    HookEvent question = bash("d-4", "unused");
    question.toolName = "AskUserQuestion";
    question.tool = ToolDetail(ToolDetail::Question{pickOne()});
    auto questionReply = receive(*hooks, question);
    EXPECT_EQ(planReply->calls + questionReply->calls, 0);
    ASSERT_EQ(asks().size(), 2u);

    // Hiding the session does not stop the grant, which is checked first.
    store->silence().hide(stored(), "app");
    auto hidden = receive(*hooks, bash("d-5", "ls"));
    // The bytes matter as much as the call: a hidden session without a grant is released with no
    // bytes, so an allow shows that the grant was applied before the hiding.
    EXPECT_EQ(hidden->bytes, plainAllow);
}

TEST_F(HookAdapterHeldTest, AHiddenSessionWithoutAGrantGetsAnEmptyReplyAndNoAsk) {
    auto hooks = claude();
    // The prompt puts a session in the store first, so that stored() has something to hide.
    hooks->apply(event(Name::userPromptSubmit));
    store->silence().hide(stored(), "app");
    auto reply = receive(*hooks, bash("d-1", "make"));
    // The engine gets its reply at once but without a decision. Leaving it unanswered would keep
    // it waiting on an ask that nobody is shown.
    EXPECT_EQ(reply->calls, 1);
    EXPECT_EQ(reply->bytes, std::nullopt);
    EXPECT_TRUE(asks().empty());
    EXPECT_EQ(hooks->resolveDecision(Control::deny(), "claude:s-1", std::nullopt),
              Outcome::nothingHeld);
}

TEST_F(HookAdapterHeldTest, AskingAgainAboutAHeldCallReplacesTheRequestInItsPlace) {
    auto hooks = claude();
    receive(*hooks, bash("d-1", "ls", "call-1"));
    auto first = receive(*hooks, bash("d-2", "make", "call-2"));
    receive(*hooks, bash("d-3", "make lint", "call-3"));
    // Same call identifier and same agent as d-2, but a new decision identifier: this is the same
    // call being asked about again.
    auto again = receive(*hooks, bash("d-4", "make", "call-2"));
    // The replaced request is released without a decision so its sender is not left waiting, and
    // the new one is held in its stead.
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(first->bytes, std::nullopt);
    EXPECT_EQ(again->calls, 0);
    std::vector<std::string> ids;
    for (const auto& ask : asks()) {
        ids.push_back(ask.id);
    }
    // The replacement takes the place of d-2 instead of going to the end. Order counts because an
    // answer that names no request goes to the oldest live one.
    EXPECT_EQ(ids, (std::vector<std::string>{"d-1", "d-4", "d-3"}));

    // The same call identifier from another agent is another call.
    HookEvent helper = bash("d-5", "make", "call-2");
    helper.agentID = "agent-1";
    receive(*hooks, helper);
    // Three asks were left after the replacement, so a fourth shows that the helper's request was
    // added and replaced nothing.
    EXPECT_EQ(asks().size(), 4u);
}

TEST_F(HookAdapterHeldTest, ARequestWithoutCallIdentifierTakesTheNewestMatchingOpenCall) {
    auto hooks = claude();
    hooks->apply(event(Name::userPromptSubmit));
    HookEvent older = bash("unused", "make");
    // bash() builds a permission request, so the name is changed to make these look like calls
    // that have started.
    older.name = Name::preToolUse;
    older.toolUseID = "call-old";
    HookEvent newer = older;
    newer.toolUseID = "call-new";
    HookEvent other = bash("unused", "ls");
    other.name = Name::preToolUse;
    other.toolUseID = "call-other";
    // The open calls are planted from oldest to newest. Two of them run "make", so the match has
    // to be settled by age, and the last entry for "ls" rules out simply taking the newest call.
    hooks->state("claude:s-1").openToolCalls = {older, newer, other};
    receive(*hooks, bash("d-1", "make"));
    EXPECT_EQ(decisions.back()->gatedToolUseID, "call-new");
    // No open call runs "pwd", so the request stays without a gated call instead of being tied to
    // an unrelated one.
    receive(*hooks, bash("d-2", "pwd"));
    EXPECT_EQ(decisions.back()->gatedToolUseID, std::nullopt);
}

TEST_F(HookAdapterHeldTest, ADeniedCallAskedAgainWithinTwoMinutesIsMarked) {
    auto hooks = claude();
    HookEvent denied = bash("d-1", "make deploy");
    // The description differs from the one in the repeated call below, while the command is the
    // same. The denial has to be recognised by the command, since an agent may word its reason
    // anew.
    denied.tool = ToolDetail(ToolDetail::Bash{"make deploy", "Deploy it", false});
    denied.ttyOwnerPID = ::getpid();  // a live terminal: the clean-up sweep keeps the session
    receive(*hooks, denied);
    hooks->resolveDecision(Control::deny(), "claude:s-1", "d-1");

    struct Case {
        std::chrono::milliseconds after;
        bool askedAgain;
    };
    // The advances add up: the first check is at 119 s and still counts as just denied, the second
    // at exactly 120 s and no longer does. The two-minute limit itself is therefore outside the
    // window.
    for (const Case& c : {Case{119s, true}, Case{1s, false}}) {
        actor.advance(c.after);
        HookEvent retold = bash("d-again", "make deploy");
        retold.tool = ToolDetail(ToolDetail::Bash{"make deploy", "Deploy, really", false});
        EXPECT_EQ(hooks->wasJustDenied(retold, "claude:s-1", currentDate()), c.askedAgain)
            << c.after.count();
    }
    // The same command received after the window is shown as an ordinary ask, without the mark.
    receive(*hooks, bash("d-2", "make deploy"));
    const auto shown = asks();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown.back().askedAgain);
}

TEST_F(HookAdapterHeldTest, TheDenialMemoryKeepsTheNewestThirtyTwo) {
    auto hooks = claude();
    // Thirty-three denials, cmd 0 to cmd 32, are one more than the memory holds. The oldest is
    // dropped, so cmd 1 comes to the front.
    for (int i = 0; i < 33; ++i) {
        hooks->recordDenial(bash("d", "cmd " + std::to_string(i)), "claude:s-1", currentDate());
    }
    const auto& denials = hooks->state("claude:s-1").recentDenials;
    ASSERT_EQ(denials.size(), 32u);
    EXPECT_EQ(denials.front().tool, ToolDetail(ToolDetail::Bash{"cmd 1", std::nullopt, false}));
    // A forgotten denial no longer marks a repeat even though no time has passed: the count limits
    // the memory as well as the two-minute window.
    EXPECT_FALSE(hooks->wasJustDenied(bash("d", "cmd 0"), "claude:s-1", currentDate()));
    EXPECT_TRUE(hooks->wasJustDenied(bash("d", "cmd 32"), "claude:s-1", currentDate()));
}

TEST_F(HookAdapterHeldTest, AnAskIsBuiltFromWhatTheEventSays) {
    auto hooks = claude();
    // The event has no tool name, no tool detail and no agent type, so each text on the ask has to
    // come from a fallback.
    HookEvent bare = event(Name::permissionRequest);
    bare.decisionID = "d-1";
    bare.agentID = "agent-9";
    receive(*hooks, bare);
    const auto shown = asks();
    ASSERT_EQ(shown.size(), 1u);
    const PendingAsk& ask = shown[0];
    EXPECT_EQ(ask.agentName, "subagent");
    // as<> gives a null pointer when the status is of another kind, hence the assertion before the
    // request is read.
    const auto* permission = ask.status.as<SessionStatus::NeedsPermission>();
    ASSERT_TRUE(permission);
    EXPECT_EQ(permission->request.toolName, "a tool");
    EXPECT_EQ(permission->request.summary, "Needs your permission");
    EXPECT_FALSE(permission->request.supportsAlwaysAllow);

    // askStatus() is called directly, so the status can be checked without holding another
    // request.
    HookEvent suggested = bash("d-2", "make");
    suggested.permissionSuggestionsJSON = R"([{"type":"addRules"}])";
    EXPECT_TRUE(hooks->askStatus(suggested)
                    .as<SessionStatus::NeedsPermission>()
                    ->request.supportsAlwaysAllow);
    // The same event gives a different result under the Qwen profile. Suggestions alone are not
    // enough to offer "always"; the engine's profile has a say too.
    auto qwen = adapter(std::make_shared<QwenEngineProfile>(), AgentKind::qwen);
    EXPECT_FALSE(qwen->askStatus(suggested)
                     .as<SessionStatus::NeedsPermission>()
                     ->request.supportsAlwaysAllow);
}

TEST_F(HookAdapterHeldTest, AHandBackKeepsTheAskNotLiveAndSaysWhetherTheAgentMayGoOn) {
    // mayNoLongerAsk is the value expected on the ask after the hand-back. It depends on the
    // engine: true for Cursor, false for Qwen.
    struct Case {
        std::string name;
        std::shared_ptr<const EngineProfile> profile;
        AgentKind kind;
        std::string space;
        bool mayNoLongerAsk;
    };
    const std::vector<Case> cases = {
        {"cursor", std::make_shared<CursorEngineProfile>(), AgentKind::cursor, "cursor", true},
        {"qwen", std::make_shared<QwenEngineProfile>(), AgentKind::qwen, "qwen", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto hooks = adapter(c.profile, c.kind);
        HookEvent asked = bash("d-1", "make");
        // The engine name must match the adapter's kind here because it forms the first part of
        // the card's identifier, as in "cursor:s-1".
        asked.engine = c.space;
        auto reply = receive(*hooks, asked);
        const std::string id = c.space + ":s-1";
        // Handing back calls the reply once with no bytes. The ask stays on the card as a reminder
        // but is no longer live.
        hooks->handBack(decisions.back(), id, true, "nobody answered on the notch in 45 s");
        EXPECT_EQ(reply->calls, 1);
        EXPECT_EQ(reply->bytes, std::nullopt);
        ASSERT_EQ(asks(id).size(), 1u);
        EXPECT_FALSE(asks(id)[0].isLive);
        EXPECT_EQ(asks(id)[0].mayNoLongerAsk, c.mayNoLongerAsk);
        // An ask can be on the card with nothing held behind it. An answer given now has no reply
        // left to write to, so it reports nothingHeld.
        EXPECT_EQ(hooks->resolveDecision(Control::deny(), id, std::nullopt), Outcome::nothingHeld);
    }
}

TEST_F(HookAdapterHeldTest, AChatGPTHostedSessionsHandBackTakesTheAskOff) {
    auto hooks = adapter(std::make_shared<CodexEngineProfile>(), AgentKind::codex);
    // No turn identifier is set, so the request is shown at once and does not wait for an approval
    // route.
    HookEvent asked = bash("d-1", "make");
    asked.engine = "codex";
    receive(*hooks, asked);
    ASSERT_EQ(asks("codex:s-1").size(), 1u);
    // The bundle identifier is stored after the request was taken in. Set beforehand, it would
    // have had the request released at intake, and there would be no ask to hand back.
    store->send(CardEvent::touched(), "codex:s-1", true, currentDate(),
                [](Session& session) { session.terminal.bundleID = "com.openai.codex"; });
    hooks->handBack(decisions.back(), "codex:s-1", true, "its session is hidden from the notch");
    EXPECT_EQ(replies.back()->calls, 1);
    // Unlike the Cursor and Qwen cases, nothing is kept on the card, not even an ask that is no
    // longer live.
    EXPECT_TRUE(asks("codex:s-1").empty());
}

TEST_F(HookAdapterHeldTest, LookingAtTheAgentsWindowHandsBackOnlyWhereItAsksNothing) {
    auto claudeHooks = claude();
    receive(*claudeHooks, bash("d-1", "make"));
    // The Claude request stays held when its window is looked at, so it can still be answered from
    // the notch.
    claudeHooks->userIsLookingAtHost("claude:s-1");
    EXPECT_EQ(replies.back()->calls, 0);

    auto cursor = adapter(std::make_shared<CursorEngineProfile>(), AgentKind::cursor);
    HookEvent asked = bash("d-2", "make");
    asked.engine = "cursor";
    receive(*cursor, asked);
    // For Cursor the same look releases the request, and its ask stays on the card without being
    // live.
    cursor->userIsLookingAtHost("cursor:s-1");
    EXPECT_EQ(replies.back()->calls, 1);
    ASSERT_EQ(asks("cursor:s-1").size(), 1u);
    EXPECT_FALSE(asks("cursor:s-1")[0].isLive);
}

TEST_F(HookAdapterHeldTest, TheBridgeReleasesTheMatchingCallElseTheFirstLiveOne) {
    auto hooks = claude();
    auto first = receive(*hooks, bash("d-1", "make", "call-1"));
    auto second = receive(*hooks, bash("d-2", "ls", "call-2"));
    // call-2 is matched by its identifier although call-1 is older, so identity goes before order.
    EXPECT_TRUE(hooks->releaseAnsweredElsewhere("claude:s-1", "call-2"));
    EXPECT_EQ(second->calls, 1);
    // No held request has this identifier, so the release falls back to the first live one, which
    // is now call-1.
    EXPECT_TRUE(hooks->releaseAnsweredElsewhere("claude:s-1", "call-9"));
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(first->bytes, std::nullopt);
    // With nothing left to release the result is false, so the return value tells the caller
    // whether a request was let go.
    EXPECT_FALSE(hooks->releaseAnsweredElsewhere("claude:s-1", std::nullopt));
    EXPECT_TRUE(asks().empty());
}

TEST_F(HookAdapterHeldTest, AFinishedCallReleasesTheRequestsItAnswers) {
    // shape changes a finished event that otherwise matches the held call exactly, so each row
    // shows the effect of one difference; releases says whether the held request must go.
    struct Case {
        std::string name;
        std::function<void(HookEvent&)> shape;
        bool releases;
    };
    const std::vector<Case> cases = {
        {"same call identifier", [](HookEvent&) {}, true},
        {"another call identifier", [](HookEvent& e) { e.toolUseID = "call-other"; }, false},
        {"no tool name, no identifier",
         [](HookEvent& e) {
             // With neither a tool name nor an identifier there is nothing to contradict the held
             // request, and it is released.
             e.toolName.reset();
             e.toolUseID.reset();
         },
         true},
        {"same tool and detail, no identifier", [](HookEvent& e) { e.toolUseID.reset(); }, true},
        {"another command, no identifier",
         [](HookEvent& e) {
             // Once the identifier is gone the tool and its detail decide. The command "ls"
             // differs from the held "make", so the request stays.
             e.toolUseID.reset();
             e.tool = ToolDetail(ToolDetail::Bash{"ls", std::nullopt, false});
         },
         false},
        {"a subagent's call", [](HookEvent& e) { e.agentID = "agent-1"; }, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string session = "p-" + std::to_string(++round);
        auto hooks = claude();
        auto reply = receive(*hooks, bash("d-1", "make", "call-1", session));
        HookEvent finished = bash("unused", "make", "call-1", session);
        // The request is recast as the event for a finished call. The decision identifier goes
        // too, since this event asks for nothing.
        finished.name = Name::postToolUse;
        finished.decisionID.reset();
        c.shape(finished);
        hooks->apply(finished);
        EXPECT_EQ(reply->calls, c.releases ? 1 : 0);
        EXPECT_EQ(asks("claude:" + session).empty(), c.releases);
    }
}

TEST_F(HookAdapterHeldTest, TheSessionsOwnEventsReleaseTheirRequests) {
    auto hooks = claude();
    // One request each from the main agent, agent-1 and agent-2, so every event below can be seen
    // to release its own agent's request and leave the rest.
    auto main = receive(*hooks, bash("d-1", "make", "call-1"));
    HookEvent helperAsk = bash("d-2", "ls", "call-2");
    helperAsk.agentID = "agent-1";
    auto helper = receive(*hooks, helperAsk);
    HookEvent otherAsk = bash("d-3", "pwd", "call-3");
    otherAsk.agentID = "agent-2";
    auto other = receive(*hooks, otherAsk);

    // The interrupt carries no agent identifier and so ends the main agent's request alone.
    hooks->apply(event(Name::interrupt));
    EXPECT_EQ(main->calls, 1);
    EXPECT_EQ(helper->calls + other->calls, 0);

    HookEvent stop = event(Name::subagentStop);
    stop.agentID = "agent-1";
    // No start event was sent for agent-1, so the stop carries a type. A stop for an unlisted
    // agent without a type would change nothing.
    stop.agentType = "Explore";
    hooks->apply(stop);
    // The stop is applied twice on purpose: the reply is still called once and the subagent is
    // counted once.
    hooks->apply(stop);
    EXPECT_EQ(helper->calls, 1);
    EXPECT_EQ(other->calls, 0);
    EXPECT_EQ(stored().subagentsDone, 1);

    // The end of the session releases whatever is still held, including requests from subagents
    // that never reported a stop.
    hooks->apply(event(Name::sessionEnd));
    EXPECT_EQ(other->calls, 1);
    EXPECT_TRUE(stored().status.is(SessionStatus::Case::ended));
}

TEST_F(HookAdapterHeldTest, AnEndedCardGoesAfterTwoSecondsUnlessItStartsAgain) {
    auto hooks = claude();
    // Two sessions end at the same moment and one starts again, so the second shows that the
    // removal is called off per session.
    hooks->apply(event(Name::userPromptSubmit, "gone"));
    hooks->apply(event(Name::userPromptSubmit, "back"));
    hooks->apply(event(Name::sessionEnd, "gone"));
    hooks->apply(event(Name::sessionEnd, "back"));
    actor.advance(1s);
    // The restart comes one second into the wait. Had the pending removal stayed in force, this
    // card would be gone at the two-second mark as well.
    hooks->apply(event(Name::sessionStart, "back"));
    // 1 s plus 999 ms is 1,999 ms, just short of the limit. The further millisecond brings it to
    // two seconds exactly, and the card goes.
    actor.advance(999ms);
    EXPECT_TRUE(store->sessions().contains("claude:gone"));
    actor.advance(1ms);
    EXPECT_FALSE(store->sessions().contains("claude:gone"));
    EXPECT_TRUE(store->sessions().contains("claude:back"));
}

TEST_F(HookAdapterHeldTest, APlanOrQuestionStartShowsAnAskUnlessTheRunIsUnattended) {
    auto hooks = claude();
    // The start goes through apply() and not receive(), so the card shows a review although no
    // reply is being held.
    HookEvent plan = event(Name::preToolUse);
    plan.toolName = "ExitPlanMode";
    plan.tool = ToolDetail(ToolDetail::Plan{"1. Build"});
    plan.rawPlan = "1. Build";
    // The suggestion is what makes the review offer "always"; without one, a Claude request does
    // not support it.
    plan.permissionSuggestionsJSON = R"([{"type":"setMode"}])";
    hooks->apply(plan);
    const auto* review = stored().status.as<SessionStatus::NeedsPermission>();
    ASSERT_TRUE(review);
    EXPECT_EQ(review->request.summary, "Plan ready for review");
    EXPECT_TRUE(review->request.supportsAlwaysAllow);
    // The raw plan text is kept word for word in the session state, apart from the parsed detail
    // used for the card.
    EXPECT_EQ(hooks->state("claude:s-1").verbatimPlan, "1. Build");

    HookEvent question = event(Name::preToolUse, "s-2");
    question.toolName = "AskUserQuestion";
    question.tool = ToolDetail(ToolDetail::Question{pickOne()});
    hooks->apply(question);
    EXPECT_TRUE(stored("claude:s-2").status.is(SessionStatus::Case::waitingForInput));
    EXPECT_EQ(stored("claude:s-2").lastActivity, "Which database?");

    question.sessionID = "s-3";
    // The value "0" marks a run that nobody attends. The same question then leaves the card
    // working, since waiting for input would call for an answer no one is there to give.
    question.terminalEnv = {{"CLAUDE_CODE_SESSION_ATTENDED", "0"}};
    question.activity = "Asking";
    hooks->apply(question);
    EXPECT_TRUE(stored("claude:s-3").status.is(SessionStatus::Case::working));
}

TEST_F(HookAdapterHeldTest, IntakeReleasesWhatNobodyShouldAnswerFromTheNotch) {
    auto hooks = claude();
    hooks->apply(event(Name::userPromptSubmit, "ended"));
    // The card is ended directly in the store, so the adapter must look at the stored session, not
    // just at events it has seen, before holding a request.
    store->send(CardEvent::ended(), "claude:ended", false, currentDate());
    auto late = receive(*hooks, bash("d-1", "make", std::nullopt, "ended"));
    EXPECT_EQ(late->calls, 1);

    // A held event need not be a permission request. A tool start is applied to the card like any
    // other and released at once without bytes, as there is nothing to decide.
    HookEvent heldStart = bash("d-2", "make", std::nullopt, "pre");
    heldStart.name = Name::preToolUse;
    auto applied = receive(*hooks, heldStart);
    EXPECT_EQ(applied->calls, 1);
    EXPECT_EQ(applied->bytes, std::nullopt);
    EXPECT_TRUE(stored("claude:pre").status.is(SessionStatus::Case::working));

    HookEvent unattended = bash("d-3", "make", std::nullopt, "bg");
    // An unattended session still gets its card, but its request is released and no ask is put up.
    unattended.terminalEnv = {{"CLAUDE_CODE_SESSION_ATTENDED", "0"}};
    auto released = receive(*hooks, unattended);
    EXPECT_EQ(released->calls, 1);
    EXPECT_TRUE(store->sessions().contains("claude:bg"));
    EXPECT_TRUE(asks("claude:bg").empty());

    // A helper that left before its request was taken in leaves no ask
    // behind, and nothing that could never be answered.
    auto gone = held(bash("d-4", "make", std::nullopt, "left"));
    // Passing it to the terminal settles the request before receive() sees it. Holding it now
    // would put up an ask whose answer could reach no one.
    gone->passToTerminal();
    hooks->receive(gone);
    EXPECT_TRUE(store->sessions().contains("claude:left"));
    EXPECT_TRUE(asks("claude:left").empty());
    // Either outcome is fine: no state was made for the session, or there is state and it holds no
    // decision.
    EXPECT_TRUE(hooks->existingState("claude:left") == nullptr ||
                hooks->existingState("claude:left")->decisions.empty());
}

/// Codex with an approval route the test scripts.
struct ScriptedCodex : CodexEngineProfile {
    // Held through a shared pointer because the provider is handed out by a const method and
    // copies the pointer. The script thus stays alive as long as the provider does, and the test
    // can still fill it in.
    std::shared_ptr<std::vector<std::optional<ApprovalRoute>>> answers =
        std::make_shared<std::vector<std::optional<ApprovalRoute>>>();
    // Shared for the same reason, and atomic because the provider may be called off the test's own
    // thread.
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
    ApprovalRouteProvider approvalRouteProvider() const override {
        return [answers = answers, asked = asked](const ApprovalRouteQuery&) {
            int index = (*asked)++;
            // Asks beyond the end of the script get no route, so an empty script stands for a
            // route that is never known.
            return index < int(answers->size()) ? (*answers)[index] : std::nullopt;
        };
    }
};

TEST_F(HookAdapterHeldTest, ACodexRequestWaitsOnItsRouteOnTheVirtualClock) {
    auto profile = std::make_shared<ScriptedCodex>();
    *profile->answers = {std::nullopt, std::nullopt, std::nullopt, ApprovalRoute::user};
    // The script gives three unknown routes and then the user, so the request has to be held back
    // until the fourth ask.
    auto hooks = adapter(profile, AgentKind::codex);
    HookEvent asked = bash("d-1", "make");
    asked.engine = "codex";
    asked.turnID = "turn-1";
    asked.transcriptPath = "/rollouts/rollout-s-1.jsonl";
    receive(*hooks, asked);
    for (int pause = 0; pause < 3; ++pause) {
        // Background work is run before the clock moves: the route is asked, found unknown, and
        // the next ask is set for 200 ms later. Advancing first would move the clock with no retry
        // waiting on it.
        actor.drainBackground();
        EXPECT_TRUE(asks("codex:s-1").empty()) << pause;
        actor.advance(200ms);
    }
    actor.drainBackground();
    // One ask at the start and one after each of the three pauses, so the route is known after 600
    // ms of virtual time.
    EXPECT_EQ(*profile->asked, 4);
    ASSERT_EQ(asks("codex:s-1").size(), 1u);

    // A route that never answers is unknown after the fifth ask: shown.
    auto silent = std::make_shared<ScriptedCodex>();
    auto quiet = adapter(silent, AgentKind::codex);
    asked.sessionID = "s-2";
    receive(*quiet, asked);
    // Four pauses after the first ask make five asks, or 800 ms in all. After that the request is
    // shown even though its route is still unknown, so it cannot wait forever.
    for (int pause = 0; pause < 4; ++pause) {
        actor.drainBackground();
        actor.advance(200ms);
    }
    actor.drainBackground();
    EXPECT_EQ(*silent->asked, 5);
    EXPECT_EQ(asks("codex:s-2").size(), 1u);

    // Without a turn it is shown at once; hosted by ChatGPT, released.
    asked.sessionID = "s-3";
    // Without a turn there is no route to wait for, so no background work or clock step is needed
    // before the check.
    asked.turnID.reset();
    receive(*quiet, asked);
    EXPECT_EQ(asks("codex:s-3").size(), 1u);
    asked.sessionID = "s-4";
    // The session start makes the card first, so that the bundle identifier has a session to be
    // stored on before the request arrives.
    quiet->apply([&] {
        HookEvent start = event(Name::sessionStart, "s-4");
        start.engine = "codex";
        return start;
    }());
    store->send(CardEvent::touched(), "codex:s-4", true, currentDate(),
                [](Session& session) { session.terminal.bundleID = "com.openai.codex"; });
    auto hosted = receive(*quiet, asked);
    EXPECT_EQ(hosted->calls, 1);
    EXPECT_TRUE(asks("codex:s-4").empty());
}

TEST_F(HookAdapterHeldTest, AChatGPTHostedRequestFollowsTheLiveRouteBeforeTheRollout) {
    // live is the route the adapter is told directly, and hostAnswers says whether ChatGPT can
    // answer by itself. The request is shown when the route is the user and ChatGPT cannot answer.
    struct Case {
        std::string name;
        std::optional<ApprovalRoute> live;
        bool hostAnswers;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"automatic review", ApprovalRoute::automaticReview, true, false},
        {"the user, ChatGPT answers", ApprovalRoute::user, true, false},
        {"the user, ChatGPT unreadable", ApprovalRoute::user, false, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = std::make_shared<ScriptedCodex>();
        auto hooks = adapter(profile, AgentKind::codex);
        // Both callbacks capture the loop's case by reference. That holds because the adapter is
        // made and dropped within the same round.
        hooks->liveApprovalRoute = [&](const std::string&) { return c.live; };
        hooks->hostCanAnswerApprovals = [&](const std::string&) { return c.hostAnswers; };
        const std::string session = "h-" + std::to_string(++round);
        HookEvent start = event(HookEvent::Name::sessionStart, session);
        start.engine = "codex";
        hooks->apply(start);
        store->send(CardEvent::touched(), "codex:" + session, true, currentDate(),
                    [](Session& made) { made.terminal.bundleID = "com.openai.codex"; });
        HookEvent asked = bash("d-1", "make", std::nullopt, session);
        asked.engine = "codex";
        // The turn and the transcript path are both given, so a wait on the rollout would be
        // possible. A count of zero asks then shows that the live route settled the matter first.
        asked.turnID = "turn-1";
        asked.transcriptPath = "/rollouts/rollout.jsonl";
        auto reply = receive(*hooks, asked);
        EXPECT_EQ(*profile->asked, 0);  // the rollout is never read
        // A request that is not shown has to be released, and one that is shown must not be
        // answered yet. Checking both rules out a request that is neither shown nor let go.
        EXPECT_EQ(reply->calls, c.shown ? 0 : 1);
        EXPECT_EQ(asks("codex:" + session).size(), c.shown ? 1u : 0u);
    }
}

}  // namespace
}  // namespace brimlatch::testing
