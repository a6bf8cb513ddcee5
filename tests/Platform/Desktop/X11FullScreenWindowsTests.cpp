// Full-screen windows on a real desktop: Xvfb with openbox managing an xterm
// that wmctrl puts into and out of full-screen state.
#include "Platform/Desktop/X11FullScreenWindows.hpp"

#include <gtest/gtest.h>

#include "Platform/Desktop/FullScreenCover.hpp"
#include "Platform/Display/X11ScreenList.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Each test gets its own X server, window manager, xterm and reader, started in that order because
// each needs the ones before it. Members are destroyed in reverse, so the reader disconnects
// before the server goes.
class X11FullScreenWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        windowManager = testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        terminal.emplace(display.name(), "xterm", std::vector<std::string>{"-title", title});
        // wmctrl can change only windows the window manager already lists, so a full-screen
        // request sent before this point could find no match.
        ASSERT_TRUE(testing::eventually([&] {
            return wmctrl({"-l"}).out.find(title) != std::string::npos;
        })) << "the xterm was not managed";
        windows = X11FullScreenWindows::connect(display.name());
        ASSERT_TRUE(windows);
    }

    testing::RunResult wmctrl(const std::vector<std::string>& arguments) {
        return testing::runOnDisplay(display.name(), "wmctrl", arguments);
    }
    // `change` is "add" or "remove", giving for instance "add,fullscreen". Exit code 0 means that
    // the request was sent, not that the window has changed, so callers poll afterwards.
    void fullScreen(const char* change) {
        ASSERT_EQ(wmctrl({"-r", title, "-b", std::string(change) + ",fullscreen"}).exitCode, 0);
    }

    const std::string title = "brimlatch-covering-terminal";
    testing::ManualMainActor actor;
    testing::VirtualDisplay display{"1024x768x24"};
    std::unique_ptr<testing::X11Peer> windowManager;
    std::optional<testing::X11Peer> terminal;
    std::unique_ptr<X11FullScreenWindows> windows;
};

TEST_F(X11FullScreenWindowsTest, aFullScreenTerminalCoversTheScreenUntilItLeaves) {
    EXPECT_TRUE(windows->windows().empty()) << "an ordinary window covers nothing";
    fullScreen("add");
    ASSERT_TRUE(testing::eventually([&] { return !windows->windows().empty(); }));
    EXPECT_EQ(windows->windows(), (std::vector<ServerRect>{{0, 0, 1024, 768}}));

    auto screens = X11ScreenList::connect(display.name())->screens();
    ASSERT_EQ(screens.size(), 1u);
    using Ids = std::vector<std::array<std::uint8_t, 16>>;
    // The one covering rectangle equals the one screen's area, so exactly that screen's identity
    // comes back.
    EXPECT_EQ(FullScreenCover::coveredScreens(windows->windows(), screens),
              Ids{screens[0].identity});

    fullScreen("remove");
    EXPECT_TRUE(testing::eventually([&] { return windows->windows().empty(); }));
}

TEST_F(X11FullScreenWindowsTest, watchingTellsOfTheDesktopsChangesOnTheMainActor) {
    int changes = 0;
    windows->startWatching([&] { ++changes; });
    fullScreen("add");
    ASSERT_TRUE(actor.waitForPosted(10s)) << "no change reported";
    // One transition may be reported more than once, so the count has only a lower bound.
    EXPECT_GE(changes, 1);

    // Work posted before the stop is run first and the count reset after it. Otherwise a late
    // report of "add" would count against the stopped watcher.
    windows->stopWatching();
    actor.runPending();
    changes = 0;
    fullScreen("remove");
    // Seeing the window leave full screen first proves there was a change to report, so the
    // silence that follows means something.
    ASSERT_TRUE(testing::eventually([&] { return windows->windows().empty(); }));
    EXPECT_FALSE(actor.waitForPosted(300ms));
    EXPECT_EQ(changes, 0) << "nothing after stopping";
}

TEST_F(X11FullScreenWindowsTest, aMinimisedFullScreenWindowCoversNothing) {
    fullScreen("add");
    ASSERT_TRUE(testing::eventually([&] { return !windows->windows().empty(); }));
    // xdotool hands the window found by `search` on to `windowminimize`. Full-screen state is not
    // removed first, so the list must empty because of the minimising.
    ASSERT_EQ(testing::runOnDisplay(display.name(), "xdotool",
                                    {"search", "--name", title, "windowminimize"})
                  .exitCode,
              0);
    EXPECT_TRUE(testing::eventually([&] { return windows->windows().empty(); }));
}

}  // namespace
}  // namespace brimlatch
