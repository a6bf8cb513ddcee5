// The notch text field on a real desktop: Xvfb, openbox and an xterm, two
// Qt Quick windows of the test's own made panels through the X11 panel
// hints, and xdotool clicking and typing as a user would. Qt picks its
// platform once per process, so the desktop cases run in a second run of
// this program on the xcb platform; the first only starts the desktop.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <filesystem>
#include <fstream>

#include "Platform/Desktop/X11PanelWindowHints.hpp"
#include "Platform/Display/X11Connection.hpp"
#include "UI/TextEntry/NotchTextFieldController.hpp"
#include "UI/TextEntry/QuickTextEntryPanel.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;

namespace {

constexpr const char* desktopVariable = "BRIMLATCH_TEXT_FIELD_DESKTOP";

TEST(NotchTextFieldOnADesktop, typesAndLetsGoAsAUserWould) {
    brimlatch::testing::VirtualDisplay display{"1024x768x24"};
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    auto windowManager = brimlatch::testing::startWindowManager(display.name());
    ASSERT_TRUE(windowManager) << "openbox did not take the display";
    brimlatch::testing::X11Peer terminal(display.name(), "xterm",
                                         {"-title", "other", "-geometry", "40x10+600+500"});
    ASSERT_TRUE(brimlatch::testing::eventually([&] {
        return brimlatch::testing::runOnDisplay(display.name(), "wmctrl", {"-l"})
                   .out.find("other") != std::string::npos;
    }));

    // The xcb platform's accessibility bridge keeps a D-Bus buffer for the
    // life of the process.
    brimlatch::testing::TempFolder folder;
    const auto suppressions = folder / "leaks.supp";
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    brimlatch::testing::RunOptions options;
    options.environment = {{"DISPLAY", display.name()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"QT_QUICK_BACKEND", "software"},
                           {"LSAN_OPTIONS", "suppressions=" + suppressions.string()},
                           {desktopVariable, display.name()}};
    // The second run is one case of its own, whatever shard this one is.
    options.unsetEnvironment = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_FILTER"};
    options.timeout = std::chrono::seconds(240);
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto run =
        brimlatch::testing::runProgram(self, {"--gtest_filter=NotchTextFieldDesktop.*"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

/// Runs only inside the second run, on the desktop the first one started.
class NotchTextFieldDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* name = std::getenv(desktopVariable);
        if (!name || QGuiApplication::platformName() != "xcb") {
            GTEST_SKIP() << "runs on the desktop of NotchTextFieldOnADesktop";
        }
        display = name;
        hints = X11PanelWindowHints::connect(display);
        client = X11Connection::open(display);
        ASSERT_TRUE(hints && client);
        engine.addImportPath("qrc:/qt/qml");
    }

    struct Panel {
        QQuickWindow window;
        QuickTextEntryPanel* panel = nullptr;
        std::uint32_t id() { return static_cast<std::uint32_t>(window.winId()); }
    };

    void makePanel(Panel& made, QRect geometry) {
        made.window.setFlags(Qt::FramelessWindowHint);
        made.window.setColor(Qt::black);
        made.window.setGeometry(geometry);
        made.window.create();
        hints->makePanel(made.id(), PanelWindowHints::WindowType::notification);
        made.window.show();
        ASSERT_TRUE(until([&] { return made.window.isExposed(); })) << "window not shown";
        hints->makePanel(made.id(), PanelWindowHints::WindowType::notification);
        made.panel = new QuickTextEntryPanel(made.window, *hints);
        // The user works in the terminal; the panels never took the focus.
        ASSERT_EQ(brimlatch::testing::runOnDisplay(display, "wmctrl", {"-a", "other"}).exitCode, 0);
        ASSERT_TRUE(until([&] { return focus() != made.id() && !made.window.isActive(); }));
    }

    /// Runs Qt's events until `condition` holds, for at most thirty seconds.
    bool until(const std::function<bool()>& condition, int limitMs = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > limitMs) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    /// Runs Qt's events for a while, for things that must not happen.
    void idle(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    void tool(const std::vector<std::string>& arguments) {
        ASSERT_EQ(brimlatch::testing::runOnDisplay(display, "xdotool", arguments).exitCode, 0);
    }
    void click(int x, int y) {
        tool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    }
    std::uint32_t focus() { return brimlatch::testing::inputFocus(*client); }

    std::string display;
    std::unique_ptr<X11PanelWindowHints> hints;
    std::unique_ptr<X11Connection> client;
    QQmlEngine engine;
};

TEST_F(NotchTextFieldDesktop, aFieldTakesTheKeyboardOnlyWhenClickedAndGivesItBack) {
    Panel a;
    Panel b;
    makePanel(a, {50, 50, 300, 120});
    makePanel(b, {500, 50, 300, 120});

    // The user last pressed panel B.
    click(650, 110);
    ASSERT_TRUE(until([&] { return TextEntryPanel::lastPressed() == b.panel; }));

    // A multi-line field joins panel A: it does not take the keyboard.
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Brimlatch.Latch\nimport Brimlatch.TextEntry\n"
        "NotchTextField { x: 10; y: 10; width: 280; height: 100; multiline: true }",
        QUrl("qrc:/Field.qml"));
    std::unique_ptr<QQuickItem> field(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(field) << component.errorString().toStdString();
    auto* controller = field->findChild<NotchTextFieldController*>();
    ASSERT_TRUE(controller);
    int submitted = 0;
    int ended = 0;
    QObject::connect(controller, &NotchTextFieldController::submitted, [&] { ++submitted; });
    QObject::connect(controller, &NotchTextFieldController::endedEditing, [&] { ++ended; });
    field->setParentItem(a.window.contentItem());
    idle(300);
    EXPECT_FALSE(controller->holding());
    EXPECT_NE(focus(), a.id());
    EXPECT_FALSE(a.window.isActive());

    // A click into it does.
    click(150, 110);
    ASSERT_TRUE(until([&] { return controller->holding(); })) << "the click took no keyboard";
    ASSERT_TRUE(until([&] { return a.window.isActive() && focus() == a.id(); }))
        << "the panel did not become the focused window";

    tool({"type", "--delay", "20", "hello"});
    ASSERT_TRUE(until([&] { return field->property("text").toString() == "hello"; }))
        << field->property("text").toString().toStdString();

    // Return submits and keeps the keyboard; Shift+Return breaks the line.
    tool({"key", "Return"});
    ASSERT_TRUE(until([&] { return submitted == 1; }));
    EXPECT_TRUE(controller->holding());
    EXPECT_EQ(field->property("text").toString(), "hello");
    tool({"key", "shift+Return"});
    tool({"type", "x"});
    ASSERT_TRUE(until([&] { return field->property("text").toString() == "hello\nx"; }))
        << field->property("text").toString().toStdString();
    EXPECT_EQ(submitted, 1);

    // Clicking another application saves the text and lets the panel go.
    click(700, 560);
    ASSERT_TRUE(until([&] { return !controller->holding(); })) << "the field still holds";
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(field->property("text").toString(), "hello\nx");
    EXPECT_TRUE(until([&] { return focus() != a.id(); }));

    // Without text entry a click on the panel no longer takes the focus.
    field->setProperty("allowsTextEntry", false);
    click(150, 110);
    idle(300);
    EXPECT_FALSE(controller->holding());
    EXPECT_NE(focus(), a.id());
}

}  // namespace
