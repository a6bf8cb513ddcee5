/*
 * Drives a tracker of the screen last clicked on, first with a scripted monitor and two made-up
 * screens, then on a virtual X display. The tracker takes its screen from the pointer when it
 * starts and from button presses after that; the tests read screenID() and compare the number of
 * onChange calls with a running total. In the scripted tests a press goes straight through the
 * handler given to start(), with no event loop between. On the desktop, clicks made by xdotool
 * come through the real monitor and a counting wrapper, so the test waits on the main actor before
 * it looks.
 */
#include "Windows/Placement/ClickedScreenTracker.hpp"

#include <gtest/gtest.h>

#include "Platform/Desktop/X11InputMonitor.hpp"
#include "Platform/Display/X11ScreenList.hpp"
#include "Windows/Geometry/DisplayIdentity.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

/// A monitor the test presses buttons through, with a pointer it places.
class ScriptedMonitor : public InputMonitor {
  public:
    // Counts refused attempts too. A refusal returns before the handlers are stored, so the
    // monitor stays as it was and can be started later.
    bool start(Handlers handlers) override {
        ++starts;
        if (refuses) {
            return false;
        }
        handlers_ = std::move(handlers);
        running_ = true;
        return true;
    }
    void stop() override {
        running_ = false;
        // Dropping the handlers lets go of whatever they captured, so a later press() has nobody
        // to call.
        handlers_ = {};
    }
    bool isRunning() const override { return running_; }
    std::optional<ServerPoint> pointerLocation() override { return pointer; }

    void press(ServerPoint at, int button = 1) {
        // The pointer moves even when the monitor is stopped, and before the handler runs, so a
        // handler that asks for pointerLocation() gets the place of the press.
        pointer = at;
        if (running_ && handlers_.buttonPressed) {
            handlers_.buttonPressed(at, button);
        }
    }

    std::optional<ServerPoint> pointer = ServerPoint{10, 10};
    bool refuses = false;
    int starts = 0;

  private:
    Handlers handlers_;
    bool running_ = false;
};

/// Two screens side by side; the right one is the primary.
std::vector<ScreenDescription> twoScreens() {
    ScreenDescription left, right;
    left.identity[0] = 0xaa;
    left.name = "eDP-1";
    left.frame = {0, 0, 1280, 800};
    right.identity[0] = 0xbb;
    right.name = "DP-1";
    right.isPrimary = true;
    // Starts where the left screen ends: x = 1279 is the last column of the left one and 1280 the
    // first of this one. It is also taller, so (100, 900) lies below the left screen and on
    // neither.
    right.frame = {1280, 0, 1920, 1080};
    return {right, left};
}

// Same form as the identities in twoScreens(), where only the first byte is set: idOf(0xaa) is the
// left screen and idOf(0xbb) the right.
std::string idOf(std::uint8_t first) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    return DisplayIdentity::uuidString(bytes);
}

class ClickedScreenTrackerTest : public ::testing::Test {
  protected:
    ClickedScreenTrackerTest() {
        // Set before any test calls start(), so the change made by starting is counted as well.
        tracker.onChange = [this] { ++changes; };
    }

    testing::ManualMainActor actor;
    ScriptedMonitor monitor;
    // Declared after the monitor it refers to, so it is destroyed before it.
    ClickedScreenTracker tracker{monitor, twoScreens};
    int changes = 0;
};

TEST_F(ClickedScreenTrackerTest, startingCountsTheScreenUnderThePointer) {
    // On the right screen, which spans x 1280 to 3199 and y 0 to 1079.
    monitor.pointer = ServerPoint{1500, 900};
    tracker.start();
    EXPECT_EQ(tracker.screenID(), idOf(0xbb));
    EXPECT_EQ(changes, 1);
    tracker.start();
    EXPECT_EQ(monitor.starts, 1) << "a second start does nothing";
    EXPECT_EQ(changes, 1);
}

TEST_F(ClickedScreenTrackerTest, onlyAPressOnAnotherScreenIsAChange) {
    // The pointer's default place, (10, 10), is on the left screen, so starting already makes one
    // change and the table below counts on from 1.
    tracker.start();
    ASSERT_EQ(tracker.screenID(), idOf(0xaa));
    struct Step {
        const char* what;
        ServerPoint at;
        int button;
        std::string screen;
        int changes;
    };
    // The counts are running totals. Buttons 1, 2 and 3 move the choice; button 4 at (5, 5) is on
    // the left screen and yet leaves the right one chosen. A press on no screen keeps the last
    // answer instead of clearing it.
    const Step steps[] = {
        {"the same screen again", {600, 400}, 1, idOf(0xaa), 1},
        {"a right click on the other screen", {1300, 10}, 3, idOf(0xbb), 2},
        {"twice there", {1400, 20}, 1, idOf(0xbb), 2},
        {"a wheel step on the first screen", {5, 5}, 4, idOf(0xbb), 2},
        {"below the first screen, on none", {100, 900}, 1, idOf(0xbb), 2},
        {"a middle click back on the first", {1279, 799}, 2, idOf(0xaa), 3},
    };
    for (const Step& step : steps) {
        monitor.press(step.at, step.button);
        EXPECT_EQ(tracker.screenID(), step.screen) << step.what;
        EXPECT_EQ(changes, step.changes) << step.what;
    }
}

TEST_F(ClickedScreenTrackerTest, stoppingForgetsTheScreenQuietly) {
    tracker.start();
    tracker.stop();
    EXPECT_FALSE(tracker.screenID());
    EXPECT_FALSE(monitor.isRunning());
    // Still the one change from start(): clearing the screen is not announced.
    EXPECT_EQ(changes, 1);
    monitor.press({1300, 10});
    EXPECT_FALSE(tracker.screenID());
}

TEST_F(ClickedScreenTrackerTest, aRefusedMonitorLeavesItIdleUntilTheNextStart) {
    monitor.refuses = true;
    tracker.start();
    EXPECT_FALSE(tracker.isTracking());
    EXPECT_FALSE(tracker.screenID());
    // The refused start must not leave the tracker believing it runs, or this second start would
    // be ignored as a repeat.
    monitor.refuses = false;
    tracker.start();
    EXPECT_TRUE(tracker.isTracking());
    EXPECT_EQ(tracker.screenID(), idOf(0xaa));
}

/// Passes a real monitor's presses on, counting them.
class CountingMonitor : public InputMonitor {
  public:
    explicit CountingMonitor(InputMonitor& inner) : inner_(inner) {}
    bool start(Handlers handlers) override {
        // Taken out before the member is replaced, so the wrapper holds the tracker's own handler
        // and not itself. The other handlers go on to the inner monitor untouched.
        auto pressed = std::move(handlers.buttonPressed);
        handlers.buttonPressed = [this, pressed](ServerPoint at, int button) {
            ++presses;
            pressed(at, button);
        };
        return inner_.start(std::move(handlers));
    }
    void stop() override { inner_.stop(); }
    bool isRunning() const override { return inner_.isRunning(); }
    std::optional<ServerPoint> pointerLocation() override { return inner_.pointerLocation(); }
    int presses = 0;

  private:
    InputMonitor& inner_;
};

TEST(ClickedScreenTrackerOnADesktop, twoClicksOnAnotherClientsWindowChangeNothing) {
    testing::ManualMainActor actor;
    testing::VirtualDisplay display{"800x600x24"};
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    auto windowManager = testing::startWindowManager(display.name());
    ASSERT_TRUE(windowManager) << "openbox did not take the display";
    // An ordinary client with a window at the top left corner, so the clicks at (50, 60) land on a
    // window that is not this process's.
    testing::X11Peer terminal(display.name(), "xterm", {"-geometry", "100x40+0+0"});
    auto real = X11InputMonitor::connect(display.name());
    auto screens = X11ScreenList::connect(display.name());
    ASSERT_TRUE(real && screens);
    CountingMonitor monitor(*real);
    ClickedScreenTracker tracker(monitor, [&] { return screens->screens(); });
    int changes = 0;
    tracker.onChange = [&] { ++changes; };
    tracker.start();
    ASSERT_EQ(changes, 1) << "the screen under the pointer";
    auto expected = DisplayIdentity::uuidString(screens->screens().at(0).identity);
    EXPECT_EQ(tracker.screenID(), expected);

    // Both clicks are sent in one run at one spot, so neither leaves the screen already counted at
    // the start.
    auto click = testing::runOnDisplay(display.name(), "xdotool",
                                       {"mousemove", "50", "60", "click", "1", "click", "1"});
    ASSERT_EQ(click.exitCode, 0) << click.err;
    // The presses reach the test through work posted to the main actor. The count is tested first,
    // so nothing is waited for once both are in, and a wait that gives up ends the loop and leaves
    // the check below to report the shortfall.
    while (monitor.presses < 2 && actor.waitForPosted(10s)) {
    }
    EXPECT_EQ(monitor.presses, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tracker.screenID(), expected);
}

}  // namespace
}  // namespace brimlatch
