// Activations on a real desktop: Xvfb with openbox and two xterms that
// xdotool brings to the front in turn.
#include "Platform/Desktop/X11ApplicationActivation.hpp"

#include <gtest/gtest.h>

#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Starts with "second" in front and "first" behind it, a known state from which each test can
// switch.
class X11ApplicationActivationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (display.name().empty()) {
            GTEST_SKIP() << display.failure();
        }
        windowManager = testing::startWindowManager(display.name());
        ASSERT_TRUE(windowManager) << "openbox did not take the display";
        first.emplace(display.name(), "xterm", std::vector<std::string>{"-title", "first"});
        // Waiting here fixes the order: without it the two terminals could come up in either order
        // and the test would not know which one is in front.
        ASSERT_TRUE(testing::eventually([&] { return activeName() == "first"; }));
        second.emplace(display.name(), "xterm", std::vector<std::string>{"-title", "second"});
        ASSERT_TRUE(testing::eventually([&] { return activeName() == "second"; }));
        // Connecting comes last, after the activations caused by starting the terminals.
        activation = X11ApplicationActivation::connect(display.name());
        ASSERT_TRUE(activation);
    }

    std::string activeName() {
        auto out = xdotool({"getactivewindow", "getwindowname"}).out;
        // Keeps the first line. Without a newline find() gives npos and the whole text is kept, so
        // a failed call with no output gives an empty name and polling goes on.
        return out.substr(0, out.find('\n'));
    }
    testing::RunResult xdotool(const std::vector<std::string>& arguments) {
        return testing::runOnDisplay(display.name(), "xdotool", arguments);
    }
    void activate(const std::string& name) {
        // The anchors make the search match the whole title. --sync makes xdotool wait until the
        // window is active, so the change has happened when this returns.
        xdotool({"search", "--name", "^" + name + "$", "windowactivate", "--sync"});
    }
    /// Runs what the watcher posted until `count` activations arrived or
    /// nothing more comes.
    void settle(int& activations, int count) {
        // `activations` is a reference because the callback raises it while waitForPosted() runs
        // the posted work. The loop ends at `count` or once 10 s pass with nothing posted.
        while (activations < count && actor.waitForPosted(10s)) {
        }
        // Keeps going until 300 ms stay silent, so that a surplus activation is counted too and
        // fails the test.
        while (actor.waitForPosted(300ms)) {
        }
    }

    // The watcher is declared last and so destroyed first, before the terminals, the display and
    // the actor it posts to.
    testing::ManualMainActor actor;
    testing::VirtualDisplay display{"640x480x24"};
    std::unique_ptr<testing::X11Peer> windowManager;
    std::optional<testing::X11Peer> first;
    std::optional<testing::X11Peer> second;
    std::unique_ptr<X11ApplicationActivation> activation;
};

TEST_F(X11ApplicationActivationTest, tellsOfEachApplicationBroughtToTheFront) {
    int activations = 0;
    activation->startWatching([&] { ++activations; });
    activate("first");
    settle(activations, 1);
    EXPECT_EQ(activations, 1);
    activate("second");
    settle(activations, 2);
    EXPECT_EQ(activations, 2);
    activate("second");
    // A third activation is asked for but must not come, so this step waits out the full 10 s.
    settle(activations, 3);
    EXPECT_EQ(activations, 2) << "the same application again is no activation";

    activation->stopWatching();
    // The front application does change here, so silence shows that the watching has ended.
    activate("first");
    EXPECT_FALSE(actor.waitForPosted(500ms));
    EXPECT_EQ(activations, 2) << "nothing after stopping";
}

}  // namespace
}  // namespace brimlatch
