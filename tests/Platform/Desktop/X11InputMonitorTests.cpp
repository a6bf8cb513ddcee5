// The global monitors on a real desktop: openbox manages an xterm and a
// window of the test's own; xdotool moves, clicks and types as a user would.
#include "Platform/Desktop/X11InputMonitor.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>

#include "Platform/Display/X11Connection.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Input made by xdotool goes through the X server to the monitor, whose handlers run as work
// posted to `actor`. A test therefore has to pump the actor, through `until`, before it can see
// what was reported. The xterm and window manager are up before the monitor connects, so that it
// watches a desktop where another client already receives the input.
class X11InputMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        windowManager = testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        // An xterm filling the screen, so every pointer event goes to it.
        terminal.emplace(display.name(), "xterm",
                         std::vector<std::string>{"-title", "other", "-geometry", "200x80+0+0"});
        ASSERT_TRUE(testing::eventually(
            [&] { return tool("wmctrl", {"-l"}).out.find("other") != std::string::npos; }));
        monitor = X11InputMonitor::connect(display.name());
        ASSERT_TRUE(monitor);
    }

    testing::RunResult tool(const std::string& name, const std::vector<std::string>& arguments) {
        return testing::runOnDisplay(display.name(), name, arguments);
    }
    /// Runs posted work until `condition` holds, for at most thirty seconds.
    bool until(const std::function<bool()>& condition) {
        // The deadline is fixed once and each wait gets what is left of it. A steady stream of
        // posted work that does not satisfy the condition cannot extend the thirty seconds.
        auto deadline = std::chrono::steady_clock::now() + 30s;
        // The condition is tested before any waiting, so one that already holds returns at once
        // and leaves posted work unrun.
        while (!condition()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // A wait that ends with nothing posted fails straight away, as the condition can
            // change only through work run here.
            if (left.count() <= 0 || !actor.waitForPosted(left)) {
                return false;
            }
        }
        return true;
    }

    testing::ManualMainActor actor;
    testing::VirtualDisplay display{"1024x768x24"};
    std::unique_ptr<testing::X11Peer> windowManager;
    std::optional<testing::X11Peer> terminal;
    std::unique_ptr<X11InputMonitor> monitor;
};

TEST_F(X11InputMonitorTest, motionAndClicksOverAnotherClientAreReportedWhereTheyHappen) {
    std::vector<ServerPoint> moves;
    std::vector<std::pair<ServerPoint, int>> presses;
    std::vector<std::pair<ServerPoint, int>> releases;
    InputMonitor::Handlers handlers;
    // The handlers write to plain vectors without a lock, because they run on the test's own
    // thread while it pumps the actor.
    handlers.pointerMoved = [&](ServerPoint at) { moves.push_back(at); };
    handlers.buttonPressed = [&](ServerPoint at, int button) { presses.push_back({at, button}); };
    handlers.buttonReleased = [&](ServerPoint at, int button) { releases.push_back({at, button}); };
    ASSERT_TRUE(monitor->start(handlers));

    // xdotool places the pointer with a warp, which no device reports; the
    // relative move goes through the input devices as a hand would.
    ASSERT_EQ(tool("xdotool", {"mousemove", "300", "200", "mousemove_relative", "1", "2"}).exitCode,
              0);
    // The warp to (300, 200) and the relative step of (1, 2) end at (301, 202). Only the last move
    // is compared, since others may be reported before it.
    ASSERT_TRUE(until([&] { return !moves.empty() && moves.back() == ServerPoint{301, 202}; }));

    ASSERT_EQ(tool("xdotool", {"mousemove", "40", "50", "click", "1"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return !presses.empty(); }));
    EXPECT_EQ(presses.back().first, (ServerPoint{40, 50}));
    EXPECT_EQ(presses.back().second, 1);
    ASSERT_EQ(tool("xdotool", {"click", "3"}).exitCode, 0);
    // The earlier wait ended at the first press, when its release might still have been on its
    // way. Both releases are awaited here before `front()` and `back()` are read.
    ASSERT_TRUE(until([&] { return presses.size() == 2 && releases.size() == 2; }));
    EXPECT_EQ(presses.back().second, 3);
    EXPECT_EQ(releases.front(), (std::pair<ServerPoint, int>{{40, 50}, 1}));
    EXPECT_EQ(releases.back().second, 3);

    // A drag ends where the button goes up, not where it went down.
    ASSERT_EQ(tool("xdotool", {"mousedown", "1", "mousemove", "90", "60", "mouseup", "1"}).exitCode,
              0);
    // The button goes down at (40, 50), where the last click left the pointer, and up at (90, 60).
    // It is the third release after those of the two clicks, so the count tells when to look.
    ASSERT_TRUE(until([&] { return releases.size() == 3; }));
    EXPECT_EQ(releases.back(), (std::pair<ServerPoint, int>{{90, 60}, 1}));

    monitor->stop();
    // Events posted before the stop are run and then cleared away, so anything found in `presses`
    // later must come from the click below.
    actor.runPending();
    presses.clear();
    ASSERT_EQ(tool("xdotool", {"click", "1"}).exitCode, 0);
    // The wait has to run its full 300 ms to pass, because silence can be shown only by letting
    // time go by.
    EXPECT_FALSE(actor.waitForPosted(300ms));
    EXPECT_TRUE(presses.empty()) << "nothing after stopping";
}

TEST_F(X11InputMonitorTest, escapeIsObservedAndStillReachesTheFocusedWindow) {
    // The focused application: a window of our own that counts its key presses.
    auto client = X11Connection::open(display.name());
    // This connection is separate from the monitor's, so the window stands for another application
    // and its key presses do not pass through the monitor.
    xcb_connection_t* c = client->get();
    xcb_window_t window = xcb_generate_id(c);
    std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, client->root(), 10, 10, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &mask);
    xcb_map_window(c, window);
    // Atomic because the reading callback increments it while the test thread polls it.
    std::atomic<int> received{0};
    client->startReading([&](const xcb_generic_event_t& event) {
        // The top bit of `response_type` marks events sent by another client. Masking it off
        // leaves the event type to compare.
        if ((event.response_type & 0x7f) == XCB_KEY_PRESS) {
            ++received;
        }
    });
    // The X server refuses the focus to a window that is not viewable, and under a window manager
    // mapping finishes some time after the request. Focusing at once could fail with a Match
    // error.
    ASSERT_TRUE(testing::eventually([&] {
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // The reply is allocated by xcb and owned by the caller. It is null when the request
        // fails, which `free` accepts.
        std::free(attributes);
        return viewable;
    }));
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // xdotool types over a connection of its own, and the server keeps no order between
    // connections. The focus change must be handled before the key is sent.
    client->sync();

    std::vector<std::uint32_t> keys;
    InputMonitor::Handlers handlers;
    handlers.keyPressed = [&](std::uint32_t keysym) { keys.push_back(keysym); };
    ASSERT_TRUE(monitor->start(handlers));
    ASSERT_EQ(tool("xdotool", {"key", "Escape"}).exitCode, 0);
    ASSERT_TRUE(until([&] { return !keys.empty(); }));
    // 0xff1b is the X keysym for Escape. Comparing the whole vector also shows that the one key
    // press was reported once.
    EXPECT_EQ(keys, std::vector<std::uint32_t>{0xff1b});
    // Being reported and being delivered are checked apart: a monitor that grabbed the key would
    // pass the check above and fail here.
    EXPECT_TRUE(testing::eventually([&] { return received == 1; }))
        << "the focused window did not get its Escape";
    // The callback refers to the local `received`, which is destroyed before `client`, so reading
    // must end before the test returns.
    client->stopReading();
}

TEST_F(X11InputMonitorTest, aDisplayThatGoesAwayStopsQuietly) {
    // Starting with no handler set is allowed and still succeeds.
    ASSERT_TRUE(monitor->start({}));
    // The server goes while the monitor is running. After that the location has no value, stopping
    // must still return, and a new start reports failure instead of hanging or crashing.
    display.stop();
    EXPECT_FALSE(monitor->pointerLocation());
    monitor->stop();
    EXPECT_FALSE(monitor->start({}));
}

TEST(X11InputMonitorScreens, thePointerOnASecondXScreenIsReportedInThatScreensCoordinates) {
    // These are two separate X screens, each with its own root window and its own origin, not two
    // monitors sharing one desktop.
    testing::VirtualDisplay display(std::vector<std::string>{"640x480x24", "800x600x24"});
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    auto monitor = X11InputMonitor::connect(display.name());
    ASSERT_TRUE(monitor);
    // The coordinates are strings because they are passed to xdotool as arguments. The last member
    // of `expected` is the screen's number.
    struct Case {
        const char* screen;
        const char* x;
        const char* y;
        ServerPoint expected;
    };
    // The order 1, 0, 1 moves the pointer across screens in both directions. x = 700 fits only the
    // 800-pixel second screen, so a position cut to the first screen's 640 pixels would show.
    const Case cases[] = {
        {"1", "700", "20", {700, 20, 1}},
        {"0", "30", "40", {30, 40, 0}},
        {"1", "5", "6", {5, 6, 1}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(testing::runOnDisplay(display.name(), "xdotool",
                                        {"mousemove", "--screen", c.screen, c.x, c.y})
                      .exitCode,
                  0);
        // The monitor is not started here: the location can be asked for right after connecting,
        // with no handlers and no posted work.
        EXPECT_EQ(monitor->pointerLocation(), std::optional<ServerPoint>(c.expected))
            << "screen " << c.screen;
    }
}

}  // namespace
}  // namespace brimlatch
