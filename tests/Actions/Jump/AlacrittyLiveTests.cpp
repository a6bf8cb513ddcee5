// Alacritty for real, on a private X display: one process with two windows
// whose titles share the folder name.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Actions/Jump/TerminalFocusStrategy.hpp"
#include "Platform/Desktop/X11AccessibilityTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;

// Both windows belong to one process, so the pid cannot tell them apart and the strategy has to go
// by their titles.
class AlacrittyLive : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/alacritty"))
            GTEST_SKIP() << "Alacritty is not installed";
        // A machine that cannot provide a display skips the test and does not fail it.
        if (display_.name().empty())
            GTEST_SKIP() << display_.failure();
        // The virtual display offers no graphics hardware to count on, so rendering is done in
        // software. Both variables must be set before Alacritty starts, because it inherits them.
        environment_.set("LIBGL_ALWAYS_SOFTWARE", "1");
        environment_.set("DISPLAY", display_.name());
        // Started before the terminal, since xdotool learns the active window from what a window
        // manager publishes.
        windowManager_ = testing::startWindowManager(display_.name());
        ASSERT_TRUE(windowManager_);
        alacritty_ = std::make_unique<testing::X11Peer>(display_.name(), "alacritty",
                                                        std::vector<std::string>{"-t", "api"});
        // The newline is xdotool's, not the title's. Waiting here also ensures that the first
        // window is up before a second one is requested.
        ASSERT_TRUE(testing::eventually([&] { return activeTitle() == "api\n"; }, 60s));
        // A second window of the same process, through its own socket.
        ASSERT_TRUE(testing::eventually(
            [&] {
                // Retried because the socket may not answer yet. The first exit code of 0 ends the
                // retries, so no more windows are requested after that.
                return testing::runOnDisplay(display_.name(), "alacritty",
                                             {"msg", "create-window", "-t", "api-old"})
                           .exitCode == 0;
            },
            30s));
        ASSERT_TRUE(testing::eventually([&] { return activeTitle() == "api-old\n"; }, 60s));
        Accessibility::install(X11AccessibilityTree::connect(display_.name()));
    }
    // Takes the tree out of its global place while the display still exists; this also runs after
    // a skipped SetUp.
    void TearDown() override { Accessibility::install(nullptr); }

    std::string activeTitle() {
        return testing::runOnDisplay(display_.name(), "xdotool",
                                     {"getactivewindow", "getwindowname"})
            .out;
    }

    bool focus(const std::string& folder) {
        Session session;
        session.id = "claude:alacritty";
        session.cwd = folder;
        RunningApplication app;
        app.pid = alacritty_->pid();
        AlacrittyStrategy strategy;
        std::optional<bool> result;
        // The handle stays in scope for the whole wait, and the callback writes to `result` by
        // reference, so both must live until the loop is over.
        auto handle = startMainTask(strategy.focus(session, app, tools_),
                                    [&](bool landed) { result = landed; });
        // The clock follows real time, so the settling wait gives the window
        // manager the time it would have.
        for (int i = 0; i < 300 && !result; ++i) {
            std::this_thread::sleep_for(10ms);
            actor_.drainBackground();
            actor_.advance(10ms);
        }
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }

    testing::ManualMainActor actor_;
    testing::ScopedEnvironment environment_;
    testing::VirtualDisplay display_{"800x600x24"};
    std::unique_ptr<testing::X11Peer> windowManager_;
    // Declared after the display, so the terminal and the window manager are shut down before it
    // is.
    std::unique_ptr<testing::X11Peer> alacritty_;
    TerminalFocusTools tools_;
};

TEST_F(AlacrittyLive, RaisesTheOneWindowNamingTheFolderAndLeavesAmbiguousOnesAlone) {
    EXPECT_FALSE(focus("/work/api"));  // both titles contain "api"
    EXPECT_EQ(activeTitle(), "api-old\n");
    // The anchors keep "api-old" from matching. Bringing the other window forward first means that
    // the next focus must really change the active window to pass.
    ASSERT_EQ(testing::runOnDisplay(display_.name(), "xdotool",
                                    {"search", "--name", "^api$", "windowactivate"})
                  .exitCode,
              0);
    ASSERT_TRUE(testing::eventually([&] { return activeTitle() == "api\n"; }, 30s));
    EXPECT_TRUE(focus("/work/api-old"));
    EXPECT_EQ(activeTitle(), "api-old\n");
}

}  // namespace
}  // namespace brimlatch
