// The heart without a window: the real hook helper sends hook events into the
// real hook socket, the gateway hands them to the real hook adapters, the
// store shows the asks, and answers given to the dispatcher come back out of
// the helper as the agent's decision bytes.
#include <signal.h>

#include <thread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Adapters/Engines/CursorEngineProfile.hpp"
#include "Ingestion/Hooks/HookGateway.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/SpindrelRun.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Control = ActionDispatcher::Control;
using Scope = ActionDispatcher::GrantScope;

// The store's key for a card: the engine's name, a colon, and the session id that toolPayload uses
// by default.
const std::string claudeSession = "claude:e2e";

// Events travel from the helper process through the socket and the gateway to an adapter, and
// answers go back the same way. The adapters' side moves only while the test drives the main
// actor, so each step that waits on it goes through runUntil, runPending or advance.
class HeldDecisionEndToEndTest : public HookAdapterWorld {
  protected:
    void SetUp() override {
        // The dispatcher's store and services are static, so each test must replace what the
        // previous one left there.
        ActionDispatcher::setStore(store);
        ActionDispatcher::Services services;
        services.answerFeedback = feedback;
        services.jumpFeedback = jumpFeedback;
        ActionDispatcher::setServices(services);
        claudeHooks = claude();
        cursorHooks = adapter(std::make_shared<CursorEngineProfile>(), AgentKind::cursor);
        // Set before start(). This clock is separate from the actor's: moving it ages leases
        // without running any timer.
        gateway.uptime = uptime.function();
        gateway.adapters = {{"claude", claudeHooks}, {"cursor", cursorHooks}};
        gateway.start();
    }
    void TearDown() override {
        // With the gateway stopped, work it had already posted still runs here, while the store
        // and the adapters exist.
        gateway.stop();
        actor.runPending();
    }

    static json toolPayload(const std::string& event, const std::string& command,
                            const std::string& session = "e2e") {
        json payload = hookPayload(event, session);
        payload["tool_name"] = "Bash";
        payload["tool_input"] = {{"command", command}};
        return payload;
    }
    /// Runs an observed event through the helper to its end.
    void observe(const json& payload) {
        // Blocks until the helper has exited, but the event shows on the card only once the actor
        // runs, so callers follow up with runUntil.
        RunOptions options;
        options.input = payload.dump();
        EXPECT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);
    }
    /// A helper waiting on a permission request, once the card shows it.
    std::unique_ptr<SpindrelRun> ask(const json& payload, std::size_t asksAfter,
                                     const std::string& engine = "claude",
                                     const std::string& session = claudeSession) {
        // `--decide-on` names the event the helper waits on, and Cursor's differs from the
        // others'. `asksAfter` is the total of live asks expected on the card, not the number
        // added: a second request passes 2. The caller owns the helper, which is still running on
        // return.
        auto helper = std::make_unique<SpindrelRun>(
            std::vector<std::string>{
                "--engine", engine, "--decide-on",
                engine == "cursor" ? "beforeShellExecution" : "PermissionRequest"},
            payload.dump());
        EXPECT_TRUE(runUntil(
            actor, [&] { return liveAsks(session).size() == asksAfter; }, 10s));
        return helper;
    }
    // An unknown session and a card without asks both give an empty list. Asks that stay on the
    // card but are no longer live are left out.
    std::vector<PendingAsk> liveAsks(const std::string& session = claudeSession) const {
        std::vector<PendingAsk> live;
        auto found = store->sessions().find(session);
        if (found != store->sessions().end() && found->second.pendingAsks) {
            for (const auto& asked : *found->second.pendingAsks) {
                if (asked.isLive) {
                    live.push_back(asked);
                }
            }
        }
        return live;
    }
    // Brings the card to "working" before anything is asked, so that a later change of status can
    // be put down to the answer.
    void startWorking() {
        observe(toolPayload("PreToolUse", "make test"));
        ASSERT_TRUE(runUntil(actor, [&] {
            auto found = store->sessions().find(claudeSession);
            return found != store->sessions().end() &&
                   found->second.status.is(SessionStatus::Case::working);
        }));
    }
    // Returns a copy, which does not follow later changes in the store. at() throws if the card
    // does not exist yet.
    Session session() const { return store->sessions().at(claudeSession); }
    /// Waits until the socket's serial queue has done everything given to it
    /// so far (such as writing a lease byte): one more event goes through it.
    void flushSocketQueue() {
        observe(hookPayload("SessionStart", "flush"));
        ASSERT_TRUE(runUntil(actor, [&] { return store->sessions().contains("claude:flush"); }));
    }
    /// Waits for the helper to end; its output, which must have exit status 0.
    std::string output(SpindrelRun& helper) {
        // Waiting through runUntil keeps the actor turning, which the helper may need in order to
        // be let go; wait() is called afterwards to collect the output and the exit status.
        EXPECT_TRUE(runUntil(
            actor, [&] { return helper.hasEnded(); }, 10s));
        auto [out, status] = helper.wait();
        EXPECT_EQ(status, 0);
        return out;
    }

    ManualUptime uptime;
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<JumpFeedback> jumpFeedback = std::make_shared<JumpFeedback>();
    std::shared_ptr<HookAdapter> claudeHooks;
    std::shared_ptr<HookAdapter> cursorHooks;
    // Declared last and therefore destroyed first, before the adapters and the clock it was given.
    HookGateway gateway;
};

TEST_F(HeldDecisionEndToEndTest, AnAlwaysGrantReachesTheAgentWithBothRules) {
    startWorking();
    json request = toolPayload("PermissionRequest", "make test");
    // One suggestion is meant for the session and the other names no destination. The reply
    // expected below returns both with "localSettings", so an always grant outlasts the session.
    request["permission_suggestions"] = json::parse(
        R"([{"type":"addRules","rules":[{"toolName":"Bash","ruleContent":"make test:*"}],)"
        R"("behavior":"allow","destination":"session"},)"
        R"({"type":"addDirectories","directories":["/work/project/out"]}])");
    auto helper = ask(request, 1);
    ASSERT_TRUE(session().status.is(SessionStatus::Case::needsPermission));
    const auto asked = liveAsks();
    ASSERT_EQ(asked.size(), 1u);
    // rfind with position 0 is a prefix test: an ask's id starts with the helper's pid and a dash.
    EXPECT_EQ(asked[0].id.rfind(std::to_string(helper->pid()) + "-", 0), 0u);
    EXPECT_TRUE(asked[0].status.as<SessionStatus::NeedsPermission>()->request.supportsAlwaysAllow);

    ActionDispatcher::perform(Control::approve(Scope::always), session(), asked[0].id);
    actor.runPending();
    // The comparison is byte for byte, and the JSON keys come out in alphabetical order, not in
    // the order of the request.
    EXPECT_EQ(output(*helper),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[)"
              R"({"behavior":"allow","destination":"localSettings","rules":[{"ruleContent":)"
              R"("make test:*","toolName":"Bash"}],"type":"addRules"},{"destination":)"
              R"("localSettings","directories":["/work/project/out"],"type":"addDirectories"}]},)"
              R"("hookEventName":"PermissionRequest"}})");
    auto receipt = feedback->receipt(claudeSession);
    ASSERT_TRUE(receipt);
    // The summary is the card's line for a shell call without a stated purpose.
    EXPECT_EQ(receipt->text, "Always allowed · Run a command");
    EXPECT_TRUE(session().status.is(SessionStatus::Case::working));
    // The optional itself must be empty; an empty list left behind would fail here.
    EXPECT_FALSE(session().pendingAsks);
    EXPECT_TRUE(jumpFeedback->failures().empty());
}

TEST_F(HeldDecisionEndToEndTest, ADenialWithANoteReachesTheAgentAndRestsTheCard) {
    startWorking();
    auto helper = ask(toolPayload("PermissionRequest", "rm -rf build"), 1);
    // The note becomes the decision's message, and the card goes to idle rather than back to
    // working as it does after an approval.
    ActionDispatcher::perform(Control::denyWithMessage("Use make clean"), session(),
                              liveAsks()[0].id);
    actor.runPending();
    EXPECT_EQ(output(*helper),
              R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"Use make clean"},)"
              R"("hookEventName":"PermissionRequest"}})");
    EXPECT_EQ(feedback->receipt(claudeSession)->text, "Feedback sent");
    EXPECT_EQ(feedback->receipt(claudeSession)->kind, AnswerReceipt::Kind::denied);
    EXPECT_TRUE(session().status.is(SessionStatus::Case::idle));
}

TEST_F(HeldDecisionEndToEndTest, ACursorRequestNobodyAnswersGoesBackAfterFortyFiveSeconds) {
    // Cursor's payload carries the command at its top level, not inside tool_input, so toolPayload
    // does not fit.
    json request = hookPayload("beforeShellExecution", "chat-1");
    request["command"] = "npm publish";
    auto helper = ask(request, 1, "cursor", "cursor:chat-1");
    // Every tick renews the helper's lease; the ask stays live up to the window.
    actor.advance(44s);
    EXPECT_FALSE(helper->hasEnded());
    EXPECT_EQ(liveAsks("cursor:chat-1").size(), 1u);
    // 44 s + 2 s = 46 s, just past the window of 45 s.
    actor.advance(2s);
    // Empty output with exit status 0 means the helper hands back no decision. The ask stays on
    // the card, but no longer live.
    EXPECT_EQ(output(*helper), "");
    const auto asks = store->sessions().at("cursor:chat-1").pendingAsks.value();
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_FALSE(asks[0].isLive);
    EXPECT_TRUE(asks[0].mayNoLongerAsk);
}

TEST_F(HeldDecisionEndToEndTest, AHelperKilledWhileHeldLeavesOrKeepsItsAskByItsLease) {
    startWorking();
    auto fresh = ask(toolPayload("PermissionRequest", "make test"), 1);
    ::kill(fresh->pid(), SIGKILL);
    fresh->wait();
    // The helper died with a fresh lease, so its ask leaves the card altogether.
    ASSERT_TRUE(runUntil(actor, [&] { return !session().pendingAsks; }));
    EXPECT_FALSE(session().status.is(SessionStatus::Case::needsPermission));

    auto lapsed = ask(toolPayload("PermissionRequest", "make lint"), 1);
    // Without this wait the first lease byte might go out only after the clock has moved, and the
    // lease would count as fresh instead of ten seconds old.
    flushSocketQueue();                        // its first lease byte went out
    uptime.advance(std::chrono::seconds(10));  // no lease byte went out for ten seconds
    ::kill(lapsed->pid(), SIGKILL);
    lapsed->wait();
    ASSERT_TRUE(runUntil(actor, [&] { return liveAsks().empty(); }));
    // With the lease lapsed, the ask stays on the card without being live. value_or turns a
    // missing list into an empty one, so the size check fails cleanly instead of an exception
    // ending the test.
    const auto kept = session().pendingAsks.value_or(std::vector<PendingAsk>{});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0].isLive);
}

TEST_F(HeldDecisionEndToEndTest, AHelperStoppedAndContinuedStillPrintsTheAnswerGivenMeanwhile) {
    // The user suspends the agent (Ctrl-Z) while its request waits on the
    // notch, answers it there, and brings the agent back (fg).
    startWorking();
    auto helper = ask(toolPayload("PermissionRequest", "make test"), 1);
    // SIGSTOP cannot be caught or ignored, so the helper is sure to stand still.
    ASSERT_EQ(::kill(helper->pid(), SIGSTOP), 0);
    actor.advance(2s);  // a lease byte waits for it meanwhile
    // The answer is sent while nobody reads. It has to wait in the socket behind the lease byte,
    // and only the decision may appear in the output.
    ActionDispatcher::perform(Control::approve(Scope::once), session(), liveAsks()[0].id);
    actor.runPending();
    // The virtual clock has no hold over another process, so this pause has to take real time.
    std::this_thread::sleep_for(3s);  // stopped for real: the signals are the point
    ASSERT_EQ(::kill(helper->pid(), SIGCONT), 0);
    EXPECT_EQ(output(*helper), R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
                               R"("hookEventName":"PermissionRequest"}})");
}

TEST_F(HeldDecisionEndToEndTest, TwoPressesWithinTheDebounceGiveOneReply) {
    startWorking();
    auto helper = ask(toolPayload("PermissionRequest", "make test"), 1);
    // The card and the ask's id are kept from before the first answer. After it no live ask is
    // left, so looking them up again for the later presses would index an empty list.
    const Session shown = session();
    const std::string id = liveAsks()[0].id;
    ActionDispatcher::perform(Control::approve(Scope::once), shown, id);
    // The second press comes 2 s after the first and is swallowed; the third, at 3 s, falls
    // outside the window and is dispatched.
    actor.advance(2s);
    ActionDispatcher::perform(Control::approve(Scope::once), shown, id);
    actor.runPending();
    EXPECT_EQ(output(*helper), R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
                               R"("hookEventName":"PermissionRequest"}})");
    EXPECT_TRUE(jumpFeedback->failures().empty());  // the second press never reached anyone

    // Past the window the same press is dispatched, and finds its request
    // gone: the card says where it went.
    actor.advance(1s);
    ActionDispatcher::perform(Control::approve(Scope::once), shown, id);
    actor.runPending();
    ASSERT_TRUE(jumpFeedback->failure(claudeSession));
    EXPECT_EQ(jumpFeedback->failure(claudeSession)->message(),
              "This request moved to the terminal");
}

TEST_F(HeldDecisionEndToEndTest, ARepeatedRequestForTheSameCallTakesTheFirstOnesPlace) {
    startWorking();
    // An unrelated request that takes the first place, so the test can tell a replacement in
    // position 1 from an ask added at the end.
    json other = toolPayload("PermissionRequest", "ls");
    other["tool_use_id"] = "toolu_other";
    auto first = ask(other, 1);
    json call = toolPayload("PermissionRequest", "make test");
    call["tool_use_id"] = "toolu_same";
    auto asked = ask(call, 2);
    // ask() would not do here: the card already shows two live asks, so its wait would end before
    // this request arrived. Without arguments the helper still lands on the claude card.
    auto again = std::make_unique<SpindrelRun>(std::vector<std::string>{}, call.dump());
    // The replaced helper is released without a decision. Waiting for its end also gives the new
    // request time to take over its place.
    EXPECT_EQ(output(*asked), "");
    const auto asks = liveAsks();
    ASSERT_EQ(asks.size(), 2u);
    EXPECT_EQ(asks[1].id.rfind(std::to_string(again->pid()) + "-", 0), 0u);
    EXPECT_FALSE(again->hasEnded());
}

TEST_F(HeldDecisionEndToEndTest, AHiddenSessionWithoutAGrantIsLetGoWithoutAnAsk) {
    startWorking();
    store->silence().hide(session(), "project");
    // Started directly because ask() waits for an ask to appear, and for a hidden session none
    // does.
    auto helper = std::make_unique<SpindrelRun>(
        std::vector<std::string>{}, toolPayload("PermissionRequest", "make test").dump());
    EXPECT_EQ(output(*helper), "");
    EXPECT_FALSE(session().pendingAsks);
}

TEST_F(HeldDecisionEndToEndTest, ABulkAnswerReachesEveryHeldRequest) {
    struct Case {
        Control control;
        std::string bytes;
        std::string receipt;
    };
    // A plain denial has no note from the user, so a fixed message is sent in its place. The
    // receipt counts the requests answered.
    const std::vector<Case> cases = {
        {Control::approve(Scope::once),
         R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
         R"("hookEventName":"PermissionRequest"}})",
         "Allowed 3"},
        {Control::deny(),
         R"({"hookSpecificOutput":{"decision":{"behavior":"deny",)"
         R"("message":"Denied from Brimlatch"},"hookEventName":"PermissionRequest"}})",
         "Denied 3"},
    };
    startWorking();
    // Both rounds use the same card, so the second depends on the first having cleared all its
    // asks: its counts start again from 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.receipt);
        std::vector<std::unique_ptr<SpindrelRun>> helpers;
        for (std::size_t index = 0; index < 3; ++index) {
            json call = toolPayload("PermissionRequest", "make step" + std::to_string(index));
            // Each call needs an id of its own; with a shared one, a later request would take the
            // place of the one before it and the count would stay at 1.
            call["tool_use_id"] = "toolu_" + std::to_string(index);
            helpers.push_back(ask(call, index + 1));
        }
        std::vector<std::string> ids;
        for (const auto& asked : liveAsks()) {
            ids.push_back(asked.id);
        }
        // One call answers all three asks, and each helper must then print the full decision by
        // itself.
        ActionDispatcher::performMany(c.control, session(), ids, false);
        actor.runPending();
        for (auto& helper : helpers) {
            EXPECT_EQ(output(*helper), c.bytes);
        }
        EXPECT_EQ(feedback->receipt(claudeSession)->text, c.receipt);
        EXPECT_FALSE(session().pendingAsks);
    }
}

}  // namespace
}  // namespace brimlatch::testing
