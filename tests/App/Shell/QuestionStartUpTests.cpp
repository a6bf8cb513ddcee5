// A question an agent holds open is answered from the running panel: the
// whole start-up runs in a second run of this program on a desktop of its
// own (Xvfb and openbox), the real hook helper holds Claude Code's
// AskUserQuestion, and a real click on an option row ends the helper with
// the answer. Screenshots go to the build's screenshots folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "App/Shell/AppDelegate.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/QtDisplayConfiguration.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "tests/Support/BuildPaths.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScreenPixels.hpp"
#include "tests/Support/SpindrelRun.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

constexpr const char* questionDesktopVariable = "BRIMLATCH_QUESTION_STARTUP_DESKTOP";

TEST(QuestionAtStartUp, aClickOnAnOptionInTheRunningPanelAnswersTheHeldQuestion) {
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
                           {questionDesktopVariable, "1"}};
    options.unsetEnvironment = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER",
                                "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"};
    options.timeout = std::chrono::seconds(240);
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto run = runProgram(self, {"--gtest_filter=QuestionStartUpDesktop.*"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

class QuestionStartUpDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv(questionDesktopVariable) || QGuiApplication::platformName() != "xcb") {
            GTEST_SKIP() << "runs on the desktop of QuestionAtStartUp";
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

    static QQuickItem* find(QQuickItem* root, const std::function<bool(QQuickItem*)>& wanted) {
        if (!root) {
            return nullptr;
        }
        for (QQuickItem* child : root->childItems()) {
            if (child->isVisible() && wanted(child)) {
                return child;
            }
            if (QQuickItem* below = find(child, wanted)) {
                return below;
            }
        }
        return nullptr;
    }

    static void clickAt(QQuickItem* item) {
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        runOnDisplay(std::getenv("DISPLAY"), "xdotool",
                     {"mousemove", std::to_string(int(centre.x())), std::to_string(int(centre.y())),
                      "click", "1"});
    }

    static void photograph(const std::string& name) {
        if (auto image = grabScreen(std::getenv("DISPLAY"))) {
            const auto folder = bundlePath().parent_path() / "screenshots";
            std::filesystem::create_directories(folder);
            QImage picture(reinterpret_cast<const uchar*>(image->pixels.data()), image->width,
                           image->height, QImage::Format_RGB32);
            picture.save(QString::fromStdString((folder / (name + ".png")).string()));
        }
    }
};

TEST_F(QuestionStartUpDesktop, stagingIsSentAsTheAnswer) {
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

    const std::string question = "Which deployment target?";
    nlohmann::json payload = {
        {"hook_event_name", "PermissionRequest"},
        {"session_id", "q-1"},
        {"cwd", std::filesystem::current_path().string()},
        {"tool_name", "AskUserQuestion"},
        {"tool_input",
         {{"questions",
           {{{"question", question},
             {"header", "Target"},
             {"multiSelect", false},
             {"options",
              {{{"label", "Production"}}, {{"label", "Staging"}}, {{"label", "Local only"}}}}}}}}}};
    SpindrelRun helper({"--engine", "claude", "--decide-on", "PermissionRequest"}, payload.dump());

    // The bar opens under a click; the card shows the question's rows.
    QQuickItem* content = panel->contentItem();
    QQuickItem* staging = nullptr;
    ASSERT_TRUE(until([&] {
        runOnDisplay(std::getenv("DISPLAY"), "xdotool", {"mousemove", "640", "4", "click", "1"});
        for (int n = 0; n < 25 && !staging; ++n) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QQuickItem* label = find(content, [](QQuickItem* item) {
                return item->objectName() == "optionLabel" &&
                       item->property("text").toString() == "Staging";
            });
            while (label && label->objectName() != "optionRow") {
                label = label->parentItem();
            }
            staging = label;
        }
        return staging != nullptr;
    })) << "the question's rows never showed";
    // Past any arming, and with the panel settled, before the click.
    until([] { return false; }, 1200);
    photograph("panels-question");
    clickAt(staging);
    ASSERT_TRUE(until([&] { return helper.hasEnded(); })) << "the helper still waits";
    auto [out, status] = helper.wait();
    EXPECT_EQ(status, 0);
    auto reply = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << out;
    const auto& decision = reply["hookSpecificOutput"]["decision"];
    EXPECT_EQ(decision["behavior"], "allow") << out;
    EXPECT_EQ(decision["updatedInput"]["answers"][question], "Staging") << out;

    // The card opens its page, where the session's card is docked.
    QQuickItem* card = nullptr;
    ASSERT_TRUE(until([&] {
        card = find(content, [](QQuickItem* item) { return item->objectName() == "cardPress"; });
        return card != nullptr;
    }));
    clickAt(card);
    QQuickItem* dock = nullptr;
    EXPECT_TRUE(until([&] {
        dock = find(content, [](QQuickItem* item) { return item->objectName() == "pageDock"; });
        return dock != nullptr;
    })) << "no dock on the page";
    until([] { return false; }, 800);
    photograph("panels-dock");

    delegate->applicationWillTerminate();
    delegate.reset();
    DisplayConfiguration::install(nullptr);
    UserDefaults::installStandard(nullptr);
}

}  // namespace
}  // namespace brimlatch::testing
