// Escape closes an open popup, whichever application it is typed into: on
// a real desktop (Xvfb, openbox, an xterm with the focus, xdotool typing)
// for the other applications, and through the application's own events for
// this one.
#include "UI/Latch/EscapeCloses.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include "Platform/Desktop/X11InputMonitor.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

using namespace brimlatch;
using namespace brimlatch::latch;
using namespace std::chrono_literals;

namespace {

/// An object of this application that counts the keys it receives.
class KeyTarget : public QObject {
  public:
    // Records a key only if the press gets as far as this object, so an Escape taken on the way
    // leaves the list empty. The event is passed on to QObject either way.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        }
        return QObject::event(event);
    }
    std::vector<int> keys;
};

// sendEvent delivers before it returns, so the caller can check the results at once and the event
// can live on the stack.
void press(QObject& target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

class EscapeClosesTest : public ::testing::Test {
  protected:
    EscapeClosesTest() {
        // The factory returns null, so nothing listens outside the application and a close can
        // only come from the application's own events. It is replaced before a test calls
        // setActive.
        EscapeCloses::setMonitorFactory([]() -> std::unique_ptr<InputMonitor> { return nullptr; });
        QObject::connect(&escape, &EscapeCloses::close, [this] { ++closed; });
    }
    ~EscapeClosesTest() override {
        // The factory is static and outlives the fixture, so the system one is put back for
        // whatever test runs next.
        EscapeCloses::setMonitorFactory([] { return InputMonitor::system(); });
    }

    // Declared before escape, so it is destroyed after it.
    brimlatch::testing::ManualMainActor actor;
    EscapeCloses escape;
    int closed = 0;
};

TEST_F(EscapeClosesTest, escapeInThisApplicationClosesAndGoesNowhereElse) {
    KeyTarget target;
    escape.setActive(true);
    press(target, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(target.keys.empty()) << "the Escape was swallowed";
    press(target, Qt::Key_A);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(target.keys, std::vector<int>{Qt::Key_A}) << "other keys pass";

    escape.setActive(false);
    press(target, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    // The list still starts with the A from before; only the second Escape, sent while inactive,
    // has been added.
    EXPECT_EQ(target.keys, (std::vector<int>{Qt::Key_A, Qt::Key_Escape}))
        << "with no popup open Escape is left alone";
}

// Adds a real X display with a window manager and a focused terminal, so that Escape can be typed
// into a different application. The test is skipped where no virtual display can be started.
class EscapeClosesDesktopTest : public EscapeClosesTest {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        windowManager = brimlatch::testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        terminal.emplace(display.name(), "xterm",
                         std::vector<std::string>{"-title", "other", "-geometry", "80x20+0+0"});
        // The window takes time to appear. Each attempt looks for it by title and then activates
        // it, and both commands must succeed before keys are typed, or they would land nowhere.
        ASSERT_TRUE(brimlatch::testing::eventually([&] {
            return tool({"search", "--name", "other"}).exitCode == 0 &&
                   brimlatch::testing::runOnDisplay(display.name(), "wmctrl", {"-a", "other"})
                           .exitCode == 0;
        }));
        // Replaces the null factory of the base class with one connected to this display. The
        // lambda holds this, and the base destructor replaces it again.
        EscapeCloses::setMonitorFactory([this]() -> std::unique_ptr<InputMonitor> {
            return X11InputMonitor::connect(display.name());
        });
        // With no window of the test program in focus, an Escape can only be noticed through the
        // monitor.
        ASSERT_EQ(QGuiApplication::focusWindow(), nullptr) << "a window of ours has the keys";
    }

    brimlatch::testing::RunResult tool(const std::vector<std::string>& arguments) {
        return brimlatch::testing::runOnDisplay(display.name(), "xdotool", arguments);
    }
    /// Runs what the monitor posts until `closed` reaches `count`, or a
    /// while passes.
    bool closes(int count, std::chrono::milliseconds limit = 30s) {
        // The deadline is fixed once, so wake-ups that do not raise the count cannot stretch the
        // limit.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (closed < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            // The count rises as posted work runs, so each pass waits for at most the time left
            // and then looks again.
            actor.waitForPosted(left);
        }
        return true;
    }

    // Declared first and so destroyed last, after the terminal and the window manager that run on
    // it.
    brimlatch::testing::VirtualDisplay display{"1024x768x24"};
    std::unique_ptr<brimlatch::testing::X11Peer> windowManager;
    std::optional<brimlatch::testing::X11Peer> terminal;
};

TEST_F(EscapeClosesDesktopTest, escapeInAnotherApplicationClosesOnlyWhileAPopupIsOpen) {
    escape.setActive(true);
    ASSERT_TRUE(escape.isMonitoring());
    // The letter goes first. If it closed the popup too, the count would reach 2 and the 300 ms
    // check below would fail.
    ASSERT_EQ(tool({"key", "a"}).exitCode, 0);
    ASSERT_EQ(tool({"key", "Escape"}).exitCode, 0);
    EXPECT_TRUE(closes(1)) << "the Escape typed into the terminal did not close the popup";
    EXPECT_FALSE(closes(2, 300ms)) << "only Escape closes";

    escape.setActive(false);
    EXPECT_FALSE(escape.isMonitoring()) << "nothing listens with no popup open";
    ASSERT_EQ(tool({"key", "Escape"}).exitCode, 0);
    // That nothing happens can only be shown by waiting, hence the short limit instead of the
    // default 30 s.
    EXPECT_FALSE(closes(2, 500ms));

    // Shown again, it listens afresh.
    escape.setActive(true);
    ASSERT_EQ(tool({"key", "Escape"}).exitCode, 0);
    // The count goes from 1 to 2, so the Escape typed while inactive was not saved up and
    // delivered late.
    EXPECT_TRUE(closes(2));
}

}  // namespace
