// A plan answered from the plan card, end to end without a window: the real
// hook helper holds Claude Code's ExitPlanMode request on the real hook
// socket, the gateway hands it to the real hook adapter, the card drawn
// offscreen is pressed, and the helper prints the agent's decision: allowed
// with the plan as its input, and with the session's switch to accepting
// edits when the menu's item was chosen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Actions/Answers/AnswerFeedback.hpp"
#include "Ingestion/Hooks/HookGateway.hpp"
#include "UI/Latch/Figtree.hpp"
#include "tests/Adapters/Hook/HookAdapterWorld.hpp"
#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/SpindrelRun.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"
#include "tests/UI/Requests/RequestCardFixture.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The hooks below are sent for `plan-e2e`; the store files that session under the agent's name, a
// colon and the same ID. Both spellings have to change together.
const std::string sessionID = "claude:plan-e2e";
// Line breaks and a tag are in the plan on purpose: the tests expect the same characters back in
// the decision's `updatedInput`.
const std::string planText = "# Ship it\n1. Build\n2. Test <b>twice</b>";

// Each test runs in one order: `askToApprove` starts the helper and waits until the store shows
// the request, `showCard` builds the card from that stored request, a press answers it, and the
// ended helper's output is read. The card needs the stored request's ID, so it can't be shown
// earlier.
class PlanCardHeldDecisionTest : public HookAdapterWorld {
  protected:
    void SetUp() override {
        latch::Figtree::load(figtreeTestFolder());
        // The dispatcher's store and services are static, so they are set again for each test,
        // before any card can send an answer through them.
        ActionDispatcher::setStore(store);
        ActionDispatcher::Services services;
        services.answerFeedback = feedback;
        ActionDispatcher::setServices(services);
        claudeHooks = claude();
        // The gateway gets its clock and its adapters before it starts taking hooks. The clock is
        // the manual one, which no test here moves.
        gateway.uptime = uptime.function();
        gateway.adapters = {{"claude", claudeHooks}};
        gateway.start();
        // The session is known and working before it asks.
        json working = hookPayload("PreToolUse", "plan-e2e");
        working["tool_name"] = "Read";
        working["tool_input"] = {{"file_path", "/work/project/a.txt"}};
        RunOptions options;
        options.input = working.dump();
        ASSERT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);
        // The helper's exit code doesn't show that the session is stored; that takes work on the
        // actor. Later steps look the session up with `at`, which throws for an unknown ID, so
        // setup fails here instead.
        ASSERT_TRUE(runUntil(actor, [&] { return store->sessions().contains(sessionID); }));
    }
    void TearDown() override {
        // The card goes first, while everything it was built on is still there. The last run
        // drains what stopping the gateway left on the actor.
        scene.reset();
        gateway.stop();
        actor.runPending();
    }

    /// The helper holding the plan's request, once the card's session asks.
    std::unique_ptr<SpindrelRun> askToApprove() {
        json request = hookPayload("PermissionRequest", "plan-e2e");
        request["tool_name"] = "ExitPlanMode";
        request["tool_input"] = {{"plan", planText}};
        // Started in the background, unlike the one in `SetUp`: this helper has to stay alive
        // without a decision until the card is pressed.
        auto helper = std::make_unique<SpindrelRun>(
            std::vector<std::string>{"--engine", "claude", "--decide-on", "PermissionRequest"},
            request.dump());
        // A non-fatal check, since the fatal ones can't be used in a function that returns a
        // value. The predicate wants the request ID as well as the status because `showCard`
        // dereferences it.
        EXPECT_TRUE(runUntil(
            actor,
            [&] {
                const Session& session = store->sessions().at(sessionID);
                return session.status.is(SessionStatus::Case::needsPermission) &&
                       session.pendingRequestID;
            },
            10s));
        return helper;
    }

    /// The plan card of the request the session waits on.
    void showCard() {
        const Session& session = store->sessions().at(sessionID);
        const auto* asking = session.status.as<SessionStatus::NeedsPermission>();
        ASSERT_TRUE(asking && asking->request.tool);
        // The plan is taken from the stored request, not from `planText`, so the card shows what
        // came through the hook.
        const auto* plan = asking->request.tool->as<ToolDetail::Plan>();
        ASSERT_TRUE(plan);
        scene = std::make_unique<QmlScene>("Brimlatch.Requests", R"(
Item {
    width: 640; height: 400
    Latch.panelContentWidth: 640
    PlanCard { objectName: "card"; width: parent.width }
}
)");
        ASSERT_TRUE(scene->root());
        QQuickItem* card = scene->item("card");
        // Set from outside the QML text: the request's ID is known only at run time, and a plan's
        // line breaks and quotes would need escaping there.
        card->setProperty("sessionID", QString::fromStdString(sessionID));
        card->setProperty("requestID", QString::fromStdString(*session.pendingRequestID));
        card->setProperty("plan", QString::fromStdString(plan->markdown));
        QmlScene::settle();
    }
    QQuickItem* named(const char* name) { return treeItem(scene->root(), name); }

    json decision(SpindrelRun& helper) {
        // The actor is run until the helper ends, and only then is it waited for. Waiting straight
        // away would leave the actor's queued work, the answer included, undone.
        EXPECT_TRUE(runUntil(
            actor, [&] { return helper.hasEnded(); }, 10s));
        auto [out, status] = helper.wait();
        EXPECT_EQ(status, 0);
        // With exceptions off, output that isn't JSON becomes a discarded value instead of
        // throwing.
        return json::parse(out, nullptr, false);
    }

    // Declared before the gateway that reads it, so it is destroyed after it.
    ManualUptime uptime;
    std::shared_ptr<AnswerFeedback> feedback = std::make_shared<AnswerFeedback>();
    std::shared_ptr<HookAdapter> claudeHooks;
    HookGateway gateway;
    std::unique_ptr<QmlScene> scene;
};

}  // namespace

TEST_F(PlanCardHeldDecisionTest, approveAllowsThePlanAsWritten) {
    auto helper = askToApprove();
    showCard();
    scene->click(named("approveButton"));
    const json out = decision(*helper);
    const json& allowed = out["hookSpecificOutput"]["decision"];
    EXPECT_EQ(allowed["behavior"], "allow") << out.dump();
    EXPECT_EQ(allowed["updatedInput"]["plan"], planText) << out.dump();
    // Plain approval carries no mode, so the key must be absent, not merely empty.
    EXPECT_FALSE(allowed.contains("updatedPermissions")) << out.dump();
    EXPECT_EQ(out["hookSpecificOutput"]["hookEventName"], "PermissionRequest");
}

TEST_F(PlanCardHeldDecisionTest, approvingIntoAcceptEditsAddsTheSessionsModeRule) {
    auto helper = askToApprove();
    showCard();
    scene->click(named("approveMenuButton"));
    QQuickItem* accept = nullptr;
    // The menu's rows share one object name, so the wanted one is found by its title and not by
    // its place.
    for (QQuickItem* row : treeItems(scene->root(), "approveMenuItem")) {
        if (row->property("title") == "Approve and auto-accept edits")
            accept = row;
    }
    ASSERT_TRUE(accept);
    scene->click(accept);
    // `decision` isn't used here because the raw text is compared, not the parsed value.
    EXPECT_TRUE(runUntil(
        actor, [&] { return helper->hasEnded(); }, 10s));
    auto [out, status] = helper->wait();
    EXPECT_EQ(status, 0);
    // Compared byte for byte. `dump` writes no spaces and sorts the keys, so `decision` comes
    // before `hookEventName`, and `behavior` before `updatedInput` and `updatedPermissions`,
    // whatever order they are listed in here.
    EXPECT_EQ(out, json({{"hookSpecificOutput",
                          {{"decision",
                            {{"behavior", "allow"},
                             {"updatedInput", {{"plan", planText}}},
                             {"updatedPermissions", json::array({{{"destination", "session"},
                                                                  {"mode", "acceptEdits"},
                                                                  {"type", "setMode"}}})}}},
                           {"hookEventName", "PermissionRequest"}}}})
                       .dump());
}

}  // namespace brimlatch::testing
