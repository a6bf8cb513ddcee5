// The start-up sequence joins the notch text fields to the attention
// coordinator: a field typed into in a running panel holds that panel open,
// and the coordinator ends its typing when the panel closes. The whole
// start-up runs in a second run of this program, on the xcb platform of a
// desktop of its own (Xvfb and openbox), since Qt picks its platform once
// per process and the start-up fills process-wide slots for good.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <filesystem>
#include <memory>

#include "App/Shell/AppDelegate.hpp"
#include "App/Shell/AppRuntime.hpp"
#include "App/Shell/AppServices.hpp"
#include "App/Shell/QtDisplayConfiguration.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/TextEntry/NotchTextFieldController.hpp"
#include "Windows/Panel/NotchPanel.hpp"
#include "Windows/ViewModel/NotchViewModelBridge.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch::testing {
namespace {

constexpr const char* desktopVariable = "BRIMLATCH_TEXT_ENTRY_STARTUP_DESKTOP";

TEST(TextEntryAtStartUp, aFieldInARunningPanelRegistersWithTheCoordinator) {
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
                           // Every agent folder named outright: no login shell is asked.
                           {"CLAUDE_CONFIG_DIR", (home / ".claude").string()},
                           {"CODEX_HOME", (home / ".codex").string()},
                           {"QWEN_HOME", (home / ".qwen").string()},
                           {"GEMINI_CLI_HOME", home.path().string()},
                           // Qt's own caches are not ours to account for at exit.
                           {"ASAN_OPTIONS", "detect_leaks=0"},
                           {desktopVariable, "1"}};
    options.unsetEnvironment = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER",
                                "XDG_CONFIG_HOME", "DBUS_SESSION_BUS_ADDRESS"};
    options.timeout = std::chrono::seconds(240);
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto run = runProgram(self, {"--gtest_filter=TextEntryStartUpDesktop.*"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

/// Runs only inside the second run, on the desktop the first one started.
class TextEntryStartUpDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv(desktopVariable) || QGuiApplication::platformName() != "xcb") {
            GTEST_SKIP() << "runs on the desktop of TextEntryAtStartUp";
        }
    }

    /// Runs the event loop until `condition` holds, for at most thirty seconds.
    static bool until(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 30000) {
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
};

TEST_F(TextEntryStartUpDesktop, typingHoldsThePanelOpenUntilTheCoordinatorEndsIt) {
    AppRuntime runtime;
    UserDefaults defaults(UserDefaults::standardFile());
    UserDefaults::installStandard(&defaults);
    QtDisplayConfiguration displays;
    DisplayConfiguration::install(&displays);
    auto delegate = std::make_unique<AppDelegate>(defaults);
    ASSERT_EQ(delegate->applicationDidFinishLaunching({}), AppDelegate::Outcome::finished);

    // The pointer rests away from the panel, which only typing holds open.
    ASSERT_EQ(runOnDisplay(std::getenv("DISPLAY"), "xdotool", {"mousemove", "5", "790"}).exitCode,
              0);
    NotchPanel* panel = nullptr;
    ASSERT_TRUE(until([&] { return (panel = shownPanel()) != nullptr; })) << "no panel shown";
    auto* root = panel->contentItem()->childItems().value(0);
    ASSERT_TRUE(root);
    auto* model = root->property("viewModel").value<NotchViewModelBridge*>();
    ASSERT_TRUE(model);
    using Presentation = NotchViewModelBridge::Presentation;
    ASSERT_EQ(model->presentation(), Presentation::Collapsed);
    auto coordinator = AppServices::coordinator().get();
    ASSERT_TRUE(coordinator);

    // A field shown in the panel takes the keyboard and tells the
    // coordinator, which keeps the panel open while the user types.
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.TextEntry\n"
        "NotchTextField { width: 200; height: 20 }",
        QUrl("qrc:/Field.qml"));
    std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(field) << component.errorString().toStdString();
    auto* controller = field->findChild<latch::NotchTextFieldController*>();
    ASSERT_TRUE(controller);
    field->setParentItem(panel->contentItem());
    ASSERT_TRUE(until([&] { return controller->holding(); })) << "the field took no keyboard";
    EXPECT_TRUE(until([&] { return coordinator->textEntryPanel() == panel->identity(); }))
        << "the coordinator was not told of the typing";
    EXPECT_TRUE(until([&] { return model->presentation() == Presentation::Expanded; }))
        << "typing did not hold the panel open";
    EXPECT_TRUE(until([&] { return panel->isActive(); })) << "the panel did not take the keys";

    // The panel closing ends the typing through the coordinator.
    coordinator->endTextEntry(panel->identity(), "panel closed");
    EXPECT_FALSE(controller->holding());
    EXPECT_FALSE(panel->allowsKeyForTextEntry());
    EXPECT_EQ(coordinator->textEntryPanel(), std::nullopt);
    EXPECT_TRUE(until([&] { return model->presentation() == Presentation::Collapsed; }));

    field.reset();
    delegate->applicationWillTerminate();
    delegate.reset();
    EXPECT_EQ(latch::TextEntryRegistry::current(), nullptr)
        << "the registry outlived the coordinator's owner";
    DisplayConfiguration::install(nullptr);
    UserDefaults::installStandard(nullptr);
}

}  // namespace
}  // namespace brimlatch::testing
