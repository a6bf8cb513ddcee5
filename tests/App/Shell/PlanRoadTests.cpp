// A plan an agent holds for review is approved from the running panel, and
// the turn's next-step box that follows is shown there: the whole start-up
// runs in a second run of this program on a desktop of its own (Xvfb and
// openbox), the real hook helper is run as Claude Code runs a hook command
// (by a shell that waits for it), and xdotool presses the plan card's
// "Approve", or its menu's "Approve and auto-accept edits", where they are
// drawn. The helper's output is checked byte for byte; the plan card and
// the next-step card in the panel are photographed.
#include <gtest/gtest.h>

#include <QQuickItem>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "Core/Store/SessionStore.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/App/Shell/WholeAppDesktop.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/SpindrelRun.hpp"

namespace brimlatch::testing {
namespace {

using json = nlohmann::json;

constexpr const char* planVariable = "BRIMLATCH_PLAN_ROAD_DESKTOP";

const std::string planText =
    "# Harden the login flow\n\n1. Add `SessionGuard` to the auth routes\n"
    "2. Expire idle tokens after 15 min\n- Log every refusal\n\n<b>Raw tags</b> stay text.";

TEST(PlanRoad, aHeldPlanIsApprovedByAClickInTheRunningPanel) {
    runOnOwnDesktop(planVariable, "PlanRoadDesktop.*");
}

class PlanRoadDesktop : public WholeAppDesktop {
  protected:
    PlanRoadDesktop() : WholeAppDesktop(planVariable) {}

    static json event(const char* name, const std::string& session) {
        return {{"hook_event_name", name},
                {"session_id", session},
                {"cwd", std::filesystem::current_path().string()}};
    }

    /// An event the agent only reports, through a shell as a hook command.
    static void report(const json& payload) {
        SpindrelRun helper({"--engine", "claude"}, payload.dump(),
                           SpindrelRun::Start::throughShell);
        EXPECT_EQ(helper.wait().second, 0) << payload.dump();
    }

    /// The session at work, then the helper holding its ExitPlanMode
    /// request for a decision, once the store holds the request.
    std::unique_ptr<SpindrelRun> holdPlan(const std::string& session) {
        json working = event("PreToolUse", session);
        working["tool_name"] = "Read";
        working["tool_input"] = {{"file_path", "/work/project/auth.cpp"}};
        report(working);
        json request = event("PermissionRequest", session);
        request["tool_name"] = "ExitPlanMode";
        request["tool_input"] = {{"plan", planText}};
        auto helper = std::make_unique<SpindrelRun>(
            std::vector<std::string>{"--engine", "claude", "--decide-on", "PermissionRequest"},
            request.dump(), SpindrelRun::Start::throughShell);
        const auto& store = viewModel()->model().store();
        EXPECT_TRUE(until([&] {
            const auto found = store.sessions().find("claude:" + session);
            return found != store.sessions().end() &&
                   found->second.status.is(SessionStatus::Case::needsPermission);
        })) << "the plan of "
            << session << " never reached the store";
        return helper;
    }

    /// The shown item named `name` on the session's card in the open panel.
    QQuickItem* onCard(const std::string& session, const char* name) {
        return openPanelUntil([&]() -> QQuickItem* {
            QQuickItem* card = cardOf("claude:" + session);
            return card ? findItem(card, name, ItemVisibility::shownOnly) : nullptr;
        });
    }

    /// What the helper printed once it ended, with its exit status.
    static std::pair<std::string, int> decision(SpindrelRun& helper) {
        EXPECT_TRUE(until([&] { return helper.hasEnded(); }, 15000)) << "the helper still waits";
        return helper.wait();
    }
};

TEST_F(PlanRoadDesktop, approveAllowsThePlanAndTheTurnsNextStepBoxIsShown) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    ASSERT_TRUE(viewModel());

    {
        auto helper = holdPlan("plan-road");
        QQuickItem* approve = onCard("plan-road", "approveButton");
        ASSERT_TRUE(approve) << "no Approve on the plan's card";
        // Past any arming, with the panel settled, before the picture and the press.
        pass(1200);
        photograph("panels-plan");
        clickAt(approve);
        auto [out, status] = decision(*helper);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":)"
                       R"({"plan":"# Harden the login flow\n\n1. Add `SessionGuard` to the auth )"
                       R"(routes\n2. Expire idle tokens after 15 min\n- Log every refusal\n\n)"
                       R"(<b>Raw tags</b> stay text."}},"hookEventName":"PermissionRequest"}})");
    }

    {
        // The turn ends on a next-step box the agent showed: the card asks
        // its question with the replies, for reading, as no bridge is live.
        json wrapUp = event("PostToolUse", "plan-road");
        wrapUp["tool_name"] = "mcp__ccd_turn__wrap_up";
        wrapUp["tool_use_id"] = "toolu_wrap_1";
        wrapUp["tool_input"] = {
            {"recap", "Hardened the login flow"},
            {"ask", "Ship the fix to *staging*?"},
            {"actions",
             {{{"label", "Ship it"}},
              {{"label", "Add tests"}, {"message", "Add tests for the token expiry first"}}}}};
        wrapUp["tool_response"] = "Shown in the next-step box.";
        report(wrapUp);
        json stop = event("Stop", "plan-road");
        stop["stop_hook_active"] = false;
        report(stop);
        QQuickItem* answerInClaude = onCard("plan-road", "answerInClaude");
        ASSERT_TRUE(answerInClaude) << "no next-step card on the finished session";
        QQuickItem* card = cardOf("claude:plan-road");
        ASSERT_TRUE(card);
        EXPECT_EQ(shownItems(card, "replyRow").size(), 2);
        QQuickItem* ask = findItem(card, "nextStepAskText", ItemVisibility::shownOnly);
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->property("text").toString(), "Ship the fix to staging?");
        pass(1200);
        photograph("panels-next-step");
    }

    {
        // A second plan, approved into accepting edits from the menu: the
        // session's switch of mode rides along with the plan.
        auto helper = holdPlan("plan-edits");
        QQuickItem* more = onCard("plan-edits", "approveMenuButton");
        ASSERT_TRUE(more) << "no approve menu on the plan's card";
        pass(1200);
        // The menu's rows, as drawn now: the menu rebuilds them as it opens.
        const auto acceptRow = [&]() -> QQuickItem* {
            for (QQuickItem* row : shownItems(cardOf("claude:plan-edits"), "approveMenuItem")) {
                if (row->property("title") == "Approve and auto-accept edits") {
                    return row;
                }
            }
            return nullptr;
        };
        clickUntil(more, [&] { return acceptRow() != nullptr; });
        ASSERT_TRUE(until([&] { return acceptRow() != nullptr; }, 8000))
            << "the approve menu did not open";
        pass(300);
        QQuickItem* accept = acceptRow();
        ASSERT_TRUE(accept) << "the approve menu closed";
        clickAt(accept);
        auto [out, status] = decision(*helper);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":)"
                       R"({"plan":"# Harden the login flow\n\n1. Add `SessionGuard` to the auth )"
                       R"(routes\n2. Expire idle tokens after 15 min\n- Log every refusal\n\n)"
                       R"(<b>Raw tags</b> stay text."},"updatedPermissions":[{"destination":)"
                       R"("session","mode":"acceptEdits","type":"setMode"}]},)"
                       R"("hookEventName":"PermissionRequest"}})");
    }
}

}  // namespace
}  // namespace brimlatch::testing
