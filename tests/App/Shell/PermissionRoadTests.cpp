// A permission request held by the real hook helper is answered on its card
// in the open panel, clicked as a user would: the whole start-up runs in a
// second run of this program on a desktop of its own (Xvfb and openbox),
// the helper is started with Claude Code's events, and xdotool opens the
// bar and presses the card's "Allow" or "Deny" where they are drawn.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "App/Shell/AppDelegate.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/QtDisplayConfiguration.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ItemTree.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/SpindrelRun.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

using json = nlohmann::json;

constexpr const char* roadVariable = "BRIMLATCH_PERMISSION_ROAD_DESKTOP";

TEST(PermissionRoad, aHeldRequestIsAnsweredByClicksOnItsCard) {
    VirtualDisplay display{"1280x800x24"};
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    auto windowManager = startWindowManager(display.name());
    ASSERT_TRUE(windowManager) << "openbox did not take the display";
    TempHome home;

    RunOptions options;
    options.environment = {{"DISPLAY", display.name()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"QT_QUICK_BACKEND", "software"},
                           {"CLAUDE_CONFIG_DIR", (home / ".claude").string()},
                           {"CODEX_HOME", (home / ".codex").string()},
                           {"QWEN_HOME", (home / ".qwen").string()},
                           {"GEMINI_CLI_HOME", home.path().string()},
                           {"ASAN_OPTIONS", "detect_leaks=0"},
                           {roadVariable, "1"}};
    options.unsetEnvironment = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER",
                                "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"};
    options.timeout = std::chrono::seconds(240);
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto run = runProgram(self, {"--gtest_filter=PermissionRoadDesktop.*"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

/// Runs only inside the second run, on the desktop the first one started.
class PermissionRoadDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv(roadVariable) || QGuiApplication::platformName() != "xcb") {
            GTEST_SKIP() << "runs on the desktop of PermissionRoad";
        }
    }

    static bool until(const std::function<bool()>& condition, int milliseconds = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > milliseconds) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    static NotchPanel* shownPanel() {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* panel = dynamic_cast<NotchPanel*>(window);
            if (panel && panel->isExposed()) {
                return panel;
            }
        }
        return nullptr;
    }

    static void click(QQuickItem* item) {
        const QPointF at = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        ASSERT_EQ(runOnDisplay(std::getenv("DISPLAY"), "xdotool",
                               {"mousemove", std::to_string(int(at.x())),
                                std::to_string(int(at.y())), "click", "1"})
                      .exitCode,
                  0);
    }

    /// The shown card of a session, once the open panel draws it.
    static QQuickItem* cardOf(QQuickItem* root, const std::string& session) {
        for (QQuickItem* row : shownItems(root, "sessionRow")) {
            if (row->property("entry").toMap()["id"].toString().toStdString() == session) {
                return row;
            }
        }
        return nullptr;
    }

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
    AppRuntime runtime;
    UserDefaults defaults(UserDefaults::standardFile());
    UserDefaults::installStandard(&defaults);
    QtDisplayConfiguration displays;
    DisplayConfiguration::install(&displays);
    auto delegate = std::make_unique<AppDelegate>(defaults);
    ASSERT_EQ(delegate->applicationDidFinishLaunching({}), AppDelegate::Outcome::finished);
    ASSERT_EQ(runOnDisplay(std::getenv("DISPLAY"), "xdotool", {"mousemove", "5", "790"}).exitCode,
              0);
    NotchPanel* panel = nullptr;
    ASSERT_TRUE(until([&] { return (panel = shownPanel()) != nullptr; })) << "no panel shown";
    QQuickItem* root = panel->contentItem();

    auto* bridge =
        root->childItems().value(0)->property("viewModel").value<NotchViewModelBridge*>();
    ASSERT_TRUE(bridge);
    using Presentation = NotchViewModelBridge::Presentation;

    // Once the store holds the session's request, opens the bar and answers
    // the shown request with `button`.
    const auto answer = [&](const std::string& session, const char* button) {
        const auto& store = bridge->model().store();
        ASSERT_TRUE(until([&] {
            const auto found = store.sessions().find(session);
            return found != store.sessions().end() && found->second.status.isAnswerableAsk();
        })) << "the request of "
            << session << " never reached the store";
        QQuickItem* card = nullptr;
        QQuickItem* pressed = nullptr;
        for (int attempt = 0; attempt < 3 && !pressed; ++attempt) {
            if (bridge->presentation() != Presentation::Expanded) {
                if (QQuickItem* bar = findItem(root, "collapsedBar", ItemVisibility::shownOnly)) {
                    click(bar);
                }
            }
            until(
                [&] {
                    card = bridge->presentation() == Presentation::Expanded ? cardOf(root, session)
                                                                            : nullptr;
                    pressed = card ? findItem(card, button, ItemVisibility::shownOnly) : nullptr;
                    return pressed != nullptr;
                },
                8000);
        }
        std::string seen;
        for (QQuickItem* row : shownItems(root, "sessionRow")) {
            seen += row->property("entry").toMap()["id"].toString().toStdString() + " ";
        }
        ASSERT_TRUE(pressed) << "no " << button << " on the card of " << session
                             << "; cards shown: " << seen
                             << "; presentation: " << static_cast<int>(bridge->presentation());
        // The card settles where it is drawn before the press.
        until([] { return false; }, 400);
        click(pressed);
    };

    {
        auto helper = hold("road-allow", "make test");
        answer("claude:road-allow", "allowButton");
        ASSERT_TRUE(until([&] { return helper->hasEnded(); }, 15000)) << "the helper still waits";
        auto [out, status] = helper->wait();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
                       R"("hookEventName":"PermissionRequest"}})");
    }
    {
        auto helper = hold("road-deny", "rm -rf build");
        answer("claude:road-deny", "denyButton");
        ASSERT_TRUE(until([&] { return helper->hasEnded(); }, 15000)) << "the helper still waits";
        auto [out, status] = helper->wait();
        EXPECT_EQ(status, 0);
        EXPECT_NE(out.find(R"("behavior":"deny")"), std::string::npos) << out;
        EXPECT_NE(out.find("Denied from Brimlatch"), std::string::npos) << out;
    }
    {
        // Two held for one session: "Allow" ends only the shown one.
        auto first = hold("road-two", "make one");
        until([] { return false; }, 500);
        auto second = hold("road-two", "make two");
        until([] { return false; }, 500);
        answer("claude:road-two", "allowButton");
        ASSERT_TRUE(until([&] { return first->hasEnded() || second->hasEnded(); }, 15000));
        until([] { return false; }, 1000);
        EXPECT_NE(first->hasEnded(), second->hasEnded()) << "both or neither ended";
    }

    delegate->applicationWillTerminate();
    delegate.reset();
    DisplayConfiguration::install(nullptr);
    UserDefaults::installStandard(nullptr);
}

}  // namespace
}  // namespace brimlatch::testing
