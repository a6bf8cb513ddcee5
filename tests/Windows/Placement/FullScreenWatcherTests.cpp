/*
 * Checks which screens a watcher reports as covered by a full-screen window, first with scripted
 * rectangles and two made-up screens, then with a real terminal on a virtual X display. The window
 * source only announces that something changed; the watcher then reads the rectangles again,
 * matches them with the screens' frames and calls onChange if the resulting set differs. The
 * scripted tests run this in one call chain from change(). The desktop test has to wait on the
 * main actor, because the window manager acts on the request in its own time.
 */
#include "Windows/Placement/FullScreenWatcher.hpp"

#include <gtest/gtest.h>

#include "Platform/Desktop/X11FullScreenWindows.hpp"
#include "Platform/Display/X11ScreenList.hpp"
#include "Windows/Geometry/DisplayIdentity.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

/// Windows the test puts on screen, announcing changes as the desktop would.
class ScriptedWindows : public FullScreenWindows {
  public:
    std::vector<ServerRect> windows() override { return shown; }
    void startWatching(std::function<void()> onChange) override {
        ++starts;
        onChange_ = std::move(onChange);
    }
    // After this, change() still replaces the rectangles but tells nobody.
    void stopWatching() override { onChange_ = nullptr; }

    void change(std::vector<ServerRect> now) {
        // Replaced before the callback runs: the callback carries no rectangles, so whoever hears
        // it has to ask windows() again and must find the new ones.
        shown = std::move(now);
        if (onChange_) {
            onChange_();
        }
    }

    std::vector<ServerRect> shown;
    int starts = 0;

  private:
    std::function<void()> onChange_;
};

/// The primary screen on the right, a second one to its left and 200
/// pixels lower.
std::vector<ScreenDescription> twoScreens() {
    ScreenDescription primary, second;
    primary.identity[0] = 0x01;
    primary.isPrimary = true;
    primary.frame = {1280, 0, 1920, 1080};
    second.identity[0] = 0x02;
    // Covers y 200 to 999 in the same coordinates as the primary, so a window filling it has its
    // top at 200 and not at 0.
    second.frame = {0, 200, 1280, 800};
    return {primary, second};
}

// Only the first byte is set, as in twoScreens(): idOf(0x01) is the primary and idOf(0x02) the
// second screen.
std::string idOf(std::uint8_t first) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    return DisplayIdentity::uuidString(bytes);
}

class FullScreenWatcherTest : public ::testing::Test {
  protected:
    FullScreenWatcherTest() {
        // Set before any start(), so a set found at the start is counted too.
        watcher.onChange = [this] { ++changes; };
    }

    testing::ManualMainActor actor;
    ScriptedWindows windows;
    FullScreenWatcher watcher{windows, twoScreens};
    int changes = 0;
};

TEST_F(FullScreenWatcherTest, startingReadsTheWindowsAtOnce) {
    // Put in place without an announcement, since nobody is watching yet; only the reading made by
    // start() itself can find it.
    windows.shown = {{0, 200, 1280, 800}};
    watcher.start();
    EXPECT_EQ(watcher.coveredScreenIDs(), std::set<std::string>{idOf(0x02)});
    EXPECT_EQ(changes, 1);
    watcher.start();
    EXPECT_EQ(windows.starts, 1) << "a second start does nothing";
}

TEST_F(FullScreenWatcherTest, onlyAChangedSetIsAChange) {
    // An empty set at the start equals the empty set from before, so nothing is announced and the
    // table counts on from 0.
    watcher.start();
    EXPECT_EQ(changes, 0) << "nothing covered, as before";
    struct Step {
        const char* what;
        std::vector<ServerRect> windows;
        std::set<std::string> covered;
        int changes;
    };
    // The counts are running totals. The maximised window reaches the primary's bottom edge (30 +
    // 1050 = 1080), but its top is at 30, so it does not fill the screen. When both windows leave
    // at once, that is one change of the set and not two.
    const Step steps[] = {
        {"a maximised window below a panel", {{1280, 30, 1920, 1050}}, {}, 0},
        {"full screen on the secondary screen, measured from the primary's top",
         {{0, 200, 1280, 800}},
         {idOf(0x02)},
         1},
        {"the same again", {{0, 200, 1280, 800}}, {idOf(0x02)}, 1},
        {"and on the primary",
         {{0, 200, 1280, 800}, {1280, 0, 1920, 1080}},
         {idOf(0x01), idOf(0x02)},
         2},
        {"both leave", {}, {}, 3},
    };
    for (const Step& step : steps) {
        windows.change(step.windows);
        EXPECT_EQ(watcher.coveredScreenIDs(), step.covered) << step.what;
        EXPECT_EQ(changes, step.changes) << step.what;
    }
}

TEST_F(FullScreenWatcherTest, stoppingEmptiesTheSetQuietlyAndHearsNoMore) {
    windows.shown = {{1280, 0, 1920, 1080}};
    watcher.start();
    watcher.stop();
    EXPECT_TRUE(watcher.coveredScreenIDs().empty());
    // The one change is from start(); emptying the set on stop is not announced.
    EXPECT_EQ(changes, 1);
    windows.change({{0, 200, 1280, 800}});
    EXPECT_TRUE(watcher.coveredScreenIDs().empty());
    EXPECT_EQ(changes, 1);
}

TEST(FullScreenWatcherOnADesktop, aTerminalGoingFullScreenCoversItsScreen) {
    using namespace std::chrono_literals;
    testing::ManualMainActor actor;
    testing::VirtualDisplay display{"1024x768x24"};
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    auto windowManager = testing::startWindowManager(display.name());
    ASSERT_TRUE(windowManager) << "openbox did not take the display";
    testing::X11Peer terminal(display.name(), "xterm", {"-title", "film"});
    auto wmctrl = [&](const std::vector<std::string>& arguments) {
        return testing::runOnDisplay(display.name(), "wmctrl", arguments);
    };
    // The window must be listed under its title before wmctrl can pick it by that title below.
    ASSERT_TRUE(
        testing::eventually([&] { return wmctrl({"-l"}).out.find("film") != std::string::npos; }));
    auto windows = X11FullScreenWindows::connect(display.name());
    auto screens = X11ScreenList::connect(display.name());
    ASSERT_TRUE(windows && screens);
    FullScreenWatcher watcher(*windows, [&] { return screens->screens(); });
    watcher.start();
    EXPECT_TRUE(watcher.coveredScreenIDs().empty());

    // A zero exit only says the request went out. The window manager carries it out later, which
    // is why the set is waited for.
    ASSERT_EQ(wmctrl({"-r", "film", "-b", "add,fullscreen"}).exitCode, 0);
    auto screen = DisplayIdentity::uuidString(screens->screens().at(0).identity);
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (watcher.coveredScreenIDs().empty() && std::chrono::steady_clock::now() < deadline) {
        // Waits in slices of a second and ignores the outcome, so a quiet slice does not end the
        // wait; the set and the 30-second deadline decide.
        actor.waitForPosted(1s);
    }
    EXPECT_EQ(watcher.coveredScreenIDs(), std::set<std::string>{screen});
    watcher.stop();
}

}  // namespace
}  // namespace brimlatch
