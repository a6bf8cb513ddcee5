// A permission request held by the real hook helper is answered on its card
// in the open panel, clicked as a user would: the whole start-up runs in a
// second run of this program on a desktop of its own (Xvfb and openbox),
// the helper is started with Claude Code's events, and xdotool opens the
// bar and presses the card's "Allow" or "Deny" where they are drawn; or a
// click on the card opens its conversation page, whose dock holds the card,
// and the "Allow" drawn in the dock answers.
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <algorithm>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "Core/Session/PendingAsk.hpp"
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

constexpr const char* roadVariable = "BRIMLATCH_PERMISSION_ROAD_DESKTOP";
constexpr const char* dockVariable = "BRIMLATCH_PERMISSION_DOCK_DESKTOP";

TEST(PermissionRoad, aHeldRequestIsAnsweredByClicksOnItsCard) {
    runOnOwnDesktop(roadVariable, "PermissionRoadDesktop.*");
}

TEST(PermissionRoad, aHeldRequestIsAnsweredFromTheDockOfItsPage) {
    runOnOwnDesktop(dockVariable, "PermissionDockDesktop.*");
}

/// Runs only inside the second run, on the desktop the first one started.
class PermissionRoadDesktop : public WholeAppDesktop {
  protected:
    explicit PermissionRoadDesktop(const char* variable = roadVariable)
        : WholeAppDesktop(variable) {}

    /// A held request: the tool's PreToolUse, then the helper waiting on
    /// the PermissionRequest for a decision.
    std::unique_ptr<SpindrelRun> hold(const std::string& session, const std::string& command) {
        json payload = {{"hook_event_name", "PreToolUse"},
                        {"session_id", session},
                        {"cwd", std::filesystem::current_path().string()},
                        {"tool_name", "Bash"},
                        {"tool_input", {{"command", command}}}};
        RunOptions options;
        options.input = payload.dump();
        EXPECT_EQ(runProgram(spindrelPath(), {}, options).exitCode, 0);
        payload["hook_event_name"] = "PermissionRequest";
        return std::make_unique<SpindrelRun>(
            std::vector<std::string>{"--engine", "claude", "--decide-on", "PermissionRequest"},
            payload.dump());
    }
};

TEST_F(PermissionRoadDesktop, allowAndDenyReachTheHelperThatHoldsTheRequest) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    NotchViewModelBridge* bridge = viewModel();
    ASSERT_TRUE(bridge);

    // Once the store holds the session's request, opens the bar and answers
    // the shown request with `button`, clicked until `done`.
    const auto answer = [&](const std::string& session, const char* button,
                            const std::function<bool()>& done) {
        const auto& store = bridge->model().store();
        ASSERT_TRUE(until([&] {
            const auto found = store.sessions().find(session);
            return found != store.sessions().end() && found->second.status.isAnswerableAsk();
        })) << "the request of "
            << session << " never reached the store";
        QQuickItem* pressed = openPanelUntil([&]() -> QQuickItem* {
            QQuickItem* card = cardOf(session);
            return card ? findItem(card, button, ItemVisibility::shownOnly) : nullptr;
        });
        std::string seen;
        for (QQuickItem* row : shownItems(content(), "sessionRow")) {
            seen += row->property("entry").toMap()["id"].toString().toStdString() + " ";
        }
        ASSERT_TRUE(pressed) << "no " << button << " on the card of " << session
                             << "; cards shown: " << seen
                             << "; presentation: " << static_cast<int>(bridge->presentation());
        // The card settles where it is drawn before the press.
        pass(400);
        const QPointer<QQuickItem> target = pressed;
        const int clicks = clickUntil(pressed, done);
        if (!done()) {
            // What the card showed when its clicks did nothing.
            std::string asks;
            const auto found = store.sessions().find(session);
            if (found != store.sessions().end()) {
                asks = "pending " + found->second.pendingRequestID.value_or("-") + "; asks:";
                for (const auto& ask :
                     found->second.pendingAsks.value_or(std::vector<PendingAsk>{})) {
                    asks += " " + ask.id + (ask.isLive ? "(live)" : "");
                }
            }
            QPointF centre;
            if (target) {
                centre = target->mapToGlobal(QPointF(target->width() / 2, target->height() / 2));
            }
            photograph("permission-road-" + session.substr(session.find(':') + 1));
            ADD_FAILURE() << clicks << " clicks on " << button << " did nothing; " << asks
                          << "; button "
                          << (target ? (target->isVisible() ? "shown" : "hidden") : "gone")
                          << " at " << centre.x() << "," << centre.y()
                          << "; presentation: " << static_cast<int>(bridge->presentation());
        }
    };

    {
        auto helper = hold("road-allow", "make test");
        answer("claude:road-allow", "allowButton", [&] { return helper->hasEnded(); });
        ASSERT_TRUE(until([&] { return helper->hasEnded(); }, 15000)) << "the helper still waits";
        auto [out, status] = helper->wait();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
                       R"("hookEventName":"PermissionRequest"}})");
    }
    {
        auto helper = hold("road-deny", "rm -rf build");
        answer("claude:road-deny", "denyButton", [&] { return helper->hasEnded(); });
        ASSERT_TRUE(until([&] { return helper->hasEnded(); }, 15000)) << "the helper still waits";
        auto [out, status] = helper->wait();
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find(R"("behavior":"deny")"), std::string::npos) << out;
        EXPECT_NE(out.find("Denied from Brimlatch"), std::string::npos) << out;
    }
    {
        // Two held for one session: "Allow" ends only the shown one.
        auto first = hold("road-two", "make one");
        pass(500);
        auto second = hold("road-two", "make two");
        // Both asks are on the card before the press: the second one arriving
        // later moves the buttons, and the click would land on the card and
        // open its page.
        const auto& store = bridge->model().store();
        ASSERT_TRUE(until([&] {
            const auto found = store.sessions().find("claude:road-two");
            if (found == store.sessions().end() || !found->second.pendingAsks) {
                return false;
            }
            const auto& asks = *found->second.pendingAsks;
            return std::count_if(asks.begin(), asks.end(),
                                 [](const PendingAsk& ask) { return ask.isLive; }) == 2;
        })) << "the second request never reached the store";
        pass(500);
        const auto eitherEnded = [&] { return first->hasEnded() || second->hasEnded(); };
        answer("claude:road-two", "allowButton", eitherEnded);
        ASSERT_TRUE(until(eitherEnded, 15000));
        pass(1000);
        EXPECT_NE(first->hasEnded(), second->hasEnded()) << "both or neither ended";
    }
}

class PermissionDockDesktop : public PermissionRoadDesktop {
  protected:
    PermissionDockDesktop() : PermissionRoadDesktop(dockVariable) {}
};

TEST_F(PermissionDockDesktop, allowInThePagesDockReachesTheHelper) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    NotchViewModelBridge* bridge = viewModel();
    ASSERT_TRUE(bridge);
    auto helper = hold("dock-allow", "make test");
    const std::string session = "claude:dock-allow";
    const auto& store = bridge->model().store();
    ASSERT_TRUE(until([&] {
        const auto found = store.sessions().find(session);
        return found != store.sessions().end() && found->second.status.isAnswerableAsk();
    })) << "the request never reached the store";

    // A click on the card's title opens its page.
    QQuickItem* title = openPanelUntil([&]() -> QQuickItem* {
        QQuickItem* card = cardOf(session);
        return card ? findItem(card, "cardTitle", ItemVisibility::shownOnly) : nullptr;
    });
    ASSERT_TRUE(title) << "the card never showed";
    pass(400);
    clickAt(title);
    QQuickItem* allow = nullptr;
    ASSERT_TRUE(until([&] {
        QQuickItem* dock =
            find(content(), [](QQuickItem* item) { return item->objectName() == "pageDock"; });
        allow = dock ? findItem(dock, "allowButton", ItemVisibility::shownOnly) : nullptr;
        return allow != nullptr;
    })) << "no Allow in the page's dock";
    // The page settles, past any arming, before the picture and the click.
    pass(1200);
    photograph("panels-page-dock");
    // On a busy machine the page can still be drawing, its ask still armed
    // against early presses, when the first click comes: the user clicks
    // again, as the test does, while the helper still waits.
    const int clicks = clickUntil(allow, [&] { return helper->hasEnded(); });
    ASSERT_TRUE(helper->hasEnded()) << "the helper still waits after " << clicks << " clicks";
    auto [out, status] = helper->wait();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
                   R"("hookEventName":"PermissionRequest"}})");
}

}  // namespace
}  // namespace brimlatch::testing
