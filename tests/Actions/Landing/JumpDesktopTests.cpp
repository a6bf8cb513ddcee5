// The whole jump on a private X display: an agent in a tmux pane shown by an
// xterm that another xterm covers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "Platform/Desktop/X11AccessibilityTree.hpp"
#include "Platform/Desktop/X11RunningApplications.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/TmuxServer.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using testing::TmuxServer;

// Builds a real scene in a fixed order: a tmux session with three panes, a private display with a
// window manager, an xterm attached to the session and a second xterm opened after it. At the end
// of SetUp the agent's pane is not selected and its terminal is not active, so a jump has to
// change both.
class TmuxInXtermJump : public ::testing::Test {
  protected:
    void SetUp() override {
        // tmux refuses to attach from inside another session when TMUX is set, so a test run
        // started within tmux would otherwise break the attach below.
        environment_.unset("TMUX");
        environment_.unset("TMUX_PANE");
        ASSERT_TRUE(server_.isRunning());
        // A new server numbers its panes from %0, so the two splits become %1 and %2. With exec,
        // sleep replaces the shell, and the pane's pid is that of the sleeping process itself.
        server_.command({"split-window", "-t", "main", "exec sleep 600"});
        server_.command({"split-window", "-t", "main", "exec sleep 600"});
        // A split selects its new pane, which would leave %2 active already. Going back to %0
        // makes the later check for %2 mean something.
        server_.command({"select-pane", "-t", "%0"});
        agent_ = server_.panePID("%2");
        ASSERT_GT(agent_, 0);
        // Without a virtual display the test is skipped, not failed; the tmux checks above still
        // count.
        if (display_.name().empty()) {
            GTEST_SKIP() << display_.failure();
        }
        environment_.set("DISPLAY", display_.name());
        windowManager_ = testing::startWindowManager(display_.name());
        ASSERT_TRUE(windowManager_);
        shows_ = std::make_unique<testing::X11Peer>(
            display_.name(), "xterm",
            std::vector<std::string>{"-title", "B", "-e", testing::tmuxProgram, "-S",
                                     server_.socket(), "attach", "-t", "main"});
        // The xterm process exists before its tmux client has attached, and until then nothing
        // links the pane to that terminal.
        ASSERT_TRUE(testing::eventually(
            [&] {
                return TmuxControl{testing::tmuxProgram, server_.socket()}.clients().size() == 1;
            },
            30s));
        // Waits for the first terminal to become active before starting the second; otherwise
        // either of them could end up in front.
        ASSERT_TRUE(testing::eventually([&] { return activePID() == shows_->pid(); }, 30s));
        covers_ = std::make_unique<testing::X11Peer>(
            display_.name(), "xterm",
            std::vector<std::string>{"-title", "A", "-e", "sleep", "600"});
        ASSERT_TRUE(testing::eventually([&] { return activePID() == covers_->pid(); }, 30s));
        // Connects last, once both terminals are up and the covering one is active.
        Accessibility::install(X11AccessibilityTree::connect(display_.name()));
    }
    void TearDown() override { Accessibility::install(nullptr); }

    // The pid owning the active window, or nothing when xdotool fails or prints no number. While
    // windows are still opening that is an ordinary answer, and the callers simply ask again.
    std::optional<int> activePID() {
        auto run =
            testing::runOnDisplay(display_.name(), "xdotool", {"getactivewindow", "getwindowpid"});
        if (run.exitCode != 0)
            return std::nullopt;
        try {
            return std::stoi(run.out);
        } catch (...) {
            return std::nullopt;
        }
    }

    // Takes the terminal name and environment from the live process. tmux puts TMUX and TMUX_PANE
    // into the environment of its panes, so the session carries them as a real agent's would. The
    // folder "/" has no last part that a window title could name.
    Session agentSession() const {
        Session session;
        session.id = "claude:desk";
        session.cwd = "/";
        session.terminal.ownerPID = agent_;
        if (auto info = ProcessTree::info(agent_))
            session.terminal.tty = info->terminalName();
        if (auto parsed = ProcessArguments::lookup(agent_))
            session.terminal.env = parsed->environment;
        return session;
    }

    /// Jumps to the agent's session, the main actor's clock following real
    /// time so that its polls wait for the window manager as long as they
    /// would in the application; the failure left, if any.
    std::optional<JumpFailure> jump(testing::ManualMainActor& actor) {
        auto feedback = std::make_shared<JumpFeedback>();
        auto environment = std::make_shared<JumpController::Environment>(
            JumpController::Environment::live(nullptr, feedback, [](const Session&) {}));
        const auto session = agentSession();
        EXPECT_TRUE(JumpController::jump(session, environment, [environment](Session s) {
            return JumpController::focus(std::move(s), environment);
        }));
        // Ends when the jump does, or after 500 steps of at least 10 ms, which is 5 s or more of
        // real time.
        for (int step = 0; step < 500 && JumpController::isInFlight(session.id); ++step) {
            std::this_thread::sleep_for(10ms);
            actor.drainBackground();
            actor.advance(10ms);
        }
        EXPECT_FALSE(JumpController::isInFlight(session.id));
        return feedback->failure(session.id);
    }
    // Returns only the first line, since a search can list several windows. Output without a
    // newline comes back whole, because substr accepts npos as a length.
    std::string onDisplay(const std::vector<std::string>& arguments) {
        auto out = testing::runOnDisplay(display_.name(), "xdotool", arguments).out;
        return out.substr(0, out.find('\n'));
    }

    // Members are destroyed in reverse order: the terminals and window manager go before their
    // display, the tmux server before the folder holding its socket, and the environment variables
    // are restored last.
    testing::ScopedEnvironment environment_;
    testing::TempFolder folder_;
    TmuxServer server_{folder_ / "s", "main", "exec sleep 600"};
    int agent_ = 0;
    testing::VirtualDisplay display_{"800x600x24"};
    std::unique_ptr<testing::X11Peer> windowManager_;
    std::unique_ptr<testing::X11Peer> shows_;
    std::unique_ptr<testing::X11Peer> covers_;
};

TEST_F(TmuxInXtermJump, LeavesThePaneSelectedAndItsTerminalInFront) {
    testing::ManualMainActor actor;
    auto feedback = std::make_shared<JumpFeedback>();
    auto environment = std::make_shared<JumpController::Environment>(
        JumpController::Environment::live(nullptr, feedback, [](const Session&) {}));
    const auto session = agentSession();
    // A note from before the jump: finding none at the end shows that the landing cleared it, not
    // merely that nothing was reported.
    feedback->report(JumpFailure{JumpFailure::NoTerminalAttached{}}, session.id);

    ASSERT_TRUE(JumpController::jump(session, environment, [environment](Session s) {
        return JumpController::focus(std::move(s), environment);
    }));
    // The actor's clock follows real time, so that its polls wait for the
    // window manager as long as they would in the application.
    for (int step = 0; step < 500 && JumpController::isInFlight(session.id); ++step) {
        std::this_thread::sleep_for(10ms);
        actor.drainBackground();
        actor.advance(10ms);
    }
    EXPECT_FALSE(JumpController::isInFlight(session.id));
    // The message after << is evaluated only when the comparison fails, so the empty optional is
    // not dereferenced on success.
    EXPECT_EQ(feedback->failure(session.id), std::nullopt)
        << feedback->failure(session.id)->message();
    // Targeting the session by name resolves to its active pane, which SetUp had left at %0.
    EXPECT_EQ(server_.command({"display-message", "-p", "-t", "main", "#{pane_id}"}).out, "%2\n");
    EXPECT_EQ(activePID(), shows_->pid());
}

// openbox only marks a window on another desktop as wanting attention when
// asked to activate it: the jump goes to that desktop first.
TEST_F(TmuxInXtermJump, BringsForwardATerminalOnAnotherDesktop) {
    auto window = onDisplay({"search", "--pid", std::to_string(shows_->pid())});
    ASSERT_FALSE(window.empty());
    // Desktops are numbered from 0, so this is the third one, while the view stays on the first.
    onDisplay({"set_desktop_for_window", window, "2"});
    onDisplay({"set_desktop", "0"});
    // The window manager handles these requests in its own time. Jumping before all three
    // conditions hold could start from a scene where the terminal is still on the visible desktop.
    ASSERT_TRUE(testing::eventually([&] {
        return onDisplay({"get_desktop_for_window", window}) == "2" &&
               onDisplay({"get_desktop"}) == "0" && activePID() == covers_->pid();
    }));

    testing::ManualMainActor actor;
    auto failure = jump(actor);
    EXPECT_EQ(failure, std::nullopt) << failure->message();
    // The view itself moved to the terminal's desktop; the window was not fetched to desktop 0.
    EXPECT_EQ(onDisplay({"get_desktop"}), "2");
    EXPECT_EQ(activePID(), shows_->pid());
    EXPECT_EQ(server_.command({"display-message", "-p", "-t", "main", "#{pane_id}"}).out, "%2\n");
}

}  // namespace
}  // namespace brimlatch
