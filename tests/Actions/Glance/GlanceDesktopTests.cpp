// The glance watcher on a real desktop: xterms on a private display with a
// window manager, activated with xdotool, and a real tmux server whose
// client runs in one of them. The main actor's clock follows real time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Actions/Glance/AlreadyLooking.hpp"
#include "Actions/Glance/GlanceWatcher.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Desktop/X11AccessibilityTree.hpp"
#include "Platform/Desktop/X11RunningApplications.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/TmuxServer.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test opens its terminals, records finished sessions with `finish`, and only then calls
// `startWatching`. Nothing moves on the main actor until `runFor` advances it, so time spent
// opening windows does not count towards a dwell.
class GlanceOnADesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        // Child processes inherit these variables. If the tests were themselves started inside
        // tmux, every xterm's program would carry a pane marker, and `tmux attach` would refuse to
        // nest.
        environment_.unset("TMUX");
        environment_.unset("TMUX_PANE");
        // Without a virtual display the tests are skipped, not failed. GoogleTest still calls
        // `TearDown` after a skip, which is fine there because resetting an empty `watcher_` does
        // nothing.
        if (display_.name().empty()) {
            GTEST_SKIP() << display_.failure();
        }
        environment_.set("DISPLAY", display_.name());
        windowManager_ = testing::startWindowManager(display_.name());
        ASSERT_TRUE(windowManager_);
        Accessibility::install(X11AccessibilityTree::connect(display_.name()));
        // The callback looks at `watcher_` when it runs, not when it is installed, because tests
        // finish sessions before a watcher exists.
        store_.onDoneUnread = [this] {
            if (watcher_) {
                watcher_->reevaluate();
            }
        };
    }
    void TearDown() override {
        // The watcher goes before the accessibility tree is uninstalled, and from here on the
        // store's callback finds no watcher to call.
        watcher_.reset();
        Accessibility::install(nullptr);
    }

    /// An xterm titled `title`, once the window manager made it active.
    std::unique_ptr<testing::X11Peer> xterm(const std::string& title,
                                            std::vector<std::string> command) {
        // `-e` has to come last: xterm takes everything after it as the command to run.
        std::vector<std::string> arguments{"-title", title, "-e"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        auto peer = std::make_unique<testing::X11Peer>(display_.name(), "xterm", arguments);
        // Waiting here fixes the order of the windows: the xterm opened last is the one in front
        // when a test goes on. A timeout records a failure but still returns the peer.
        EXPECT_TRUE(testing::eventually([&] { return activePID() == peer->pid(); }, 30s));
        return peer;
    }
    // Gives `std::nullopt` both when xdotool fails, as it may while no window is active, and when
    // its output is not a number. Callers that poll simply try again.
    std::optional<int> activePID() {
        auto run =
            testing::runOnDisplay(display_.name(), "xdotool", {"getactivewindow", "getwindowpid"});
        try {
            return run.exitCode == 0 ? std::optional<int>(std::stoi(run.out)) : std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
    }
    void activate(const testing::X11Peer& peer) {
        auto window = testing::runOnDisplay(display_.name(), "xdotool",
                                            {"search", "--pid", std::to_string(peer.pid())})
                          .out;
        // The search prints one window per line and may find several, so only the first is kept.
        // `--sync` then makes xdotool wait for the activation before it returns.
        window = window.substr(0, window.find('\n'));
        testing::runOnDisplay(display_.name(), "xdotool", {"windowactivate", "--sync", window});
    }
    /// The first child process of `pid`: what a terminal runs.
    static std::int32_t child(std::int32_t pid) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                               "/children");
        // Stays 0 when the file cannot be read or lists no child, so callers can test for a result
        // above 0.
        std::int32_t first = 0;
        children >> first;
        return first;
    }

    /// A finished, unread session whose agent is the process `agent`, with
    /// the terminal and variables a hook would have reported.
    void finish(const std::string& id, std::int32_t agent) {
        Session made;
        made.id = id;
        made.cwd = "/";
        made.terminal.ownerPID = agent;
        // When the process cannot be looked up, the terminal name is left unset and the session is
        // stored without it.
        if (auto info = ProcessTree::info(agent)) {
            made.terminal.tty = info->terminalName();
        }
        if (auto parsed = ProcessArguments::lookup(agent)) {
            made.terminal.env = TerminalEnvironment::capture(parsed->environment);
        }
        // The session is stored as working and then ended by an event, so it becomes done and
        // unread through the store's own handling. The `upsert` has to come first because the
        // event is addressed to the session by its identifier.
        made.status = SessionStatus::working();
        made.startedAt = currentDate();
        made.updatedAt = currentDate();
        store_.upsert(made, true, SessionStore::Admission::immediate);
        store_.send(CardEvent::turnEnded(CardEvent::TurnOutcome::finished("Done"),
                                         CardEvent::Evidence::reported()),
                    id, true, currentDate());
    }
    bool isRead(const std::string& id) const {
        // `at` throws for an identifier the store does not hold, so a lost session fails the test
        // instead of passing as unread.
        return store_.sessions().at(id).readness() == Session::Readness::read;
    }
    void startWatching() {
        watcher_ = std::make_unique<GlanceWatcher>(store_);
        watcher_->start();
    }
    /// Runs the main actor on real time for `limit`, or until `done`.
    void runFor(
        Clock::duration limit, const std::function<bool()>& done = [] { return false; }) {
        // The actor advances by the time measured, not by the 10 ms slept. If a round takes 35 ms,
        // its clock moves 35 ms, so slow rounds do not make it fall behind real time.
        const auto started = Clock::now();
        auto last = started;
        while (!done() && Clock::now() - started < limit) {
            std::this_thread::sleep_for(10ms);
            actor_.drainBackground();
            auto now = Clock::now();
            actor_.advance(now - last);
            last = now;
        }
        // Picks up background work that the last advance may have started, before the test looks
        // at the outcome.
        actor_.drainBackground();
    }

    // Members are destroyed in reverse order, so the watcher goes before the store it refers to,
    // the window manager before its display, and the actor last.
    testing::ManualMainActor actor_;
    testing::ScopedEnvironment environment_;
    testing::TempFolder folder_;
    SessionStore store_{folder_ / "sessions.json",
                        std::make_shared<SilenceRuleStore>(folder_ / "silence-rules.json")};
    testing::VirtualDisplay display_{"640x480x24"};
    std::unique_ptr<testing::X11Peer> windowManager_;
    std::unique_ptr<GlanceWatcher> watcher_;
};

TEST_F(GlanceOnADesktop, activatingTheSessionsTerminalMarksItReadAfterTheDwell) {
    auto a = xterm("A", {"sleep", "600"});
    auto b = xterm("B", {"sleep", "600"});
    ASSERT_GT(child(a->pid()), 0);
    finish("claude:a", child(a->pid()));
    startWatching();
    // B was opened last and is in front, so the watcher has no reason to poll although A's session
    // is unread.
    runFor(1s);
    EXPECT_FALSE(watcher_->isPolling()) << "B hosts nothing unread";
    EXPECT_FALSE(isRead("claude:a"));

    // Taken before the activation, so `took` includes xdotool's own run and cannot come out
    // shorter than the dwell. The upper bound leaves 1.5 s beyond the 2 s dwell for noticing the
    // change.
    const auto activated = Clock::now();
    activate(*a);
    // The limit lies well above the 3.5 s bound, so a late mark is reported as a late one and not
    // as a missing one.
    runFor(6s, [&] { return isRead("claude:a"); });
    const auto took = Clock::now() - activated;
    ASSERT_TRUE(isRead("claude:a"));
    EXPECT_GE(took, 2s);
    EXPECT_LE(took, 3500ms);

    runFor(2s, [&] { return !watcher_->isPolling(); });
    EXPECT_FALSE(watcher_->isPolling()) << "nothing unread is left";
}

TEST_F(GlanceOnADesktop, lookingForOneAndAHalfSecondsMarksNothing) {
    auto a = xterm("A", {"sleep", "600"});
    auto b = xterm("B", {"sleep", "600"});
    finish("claude:a", child(a->pid()));
    startWatching();
    activate(*a);
    // 1.5 s stays below the 2 s dwell. The 4 s that follow with B in front would complete it if
    // the timing carried on after A lost the front.
    runFor(1500ms);
    activate(*b);
    runFor(4s);
    EXPECT_FALSE(isRead("claude:a"));
    EXPECT_FALSE(watcher_->isPolling());
}

TEST_F(GlanceOnADesktop, theAttentionCheckSeesTheSessionOfTheTerminalInFront) {
    auto a = xterm("A", {"sleep", "600"});
    auto b = xterm("B", {"sleep", "600"});
    finish("claude:a", child(a->pid()));
    // One connection serves both checks, so the second answer must follow the change of the front
    // window. No watcher is involved.
    auto applications = X11RunningApplications::connect(display_.name());
    ASSERT_TRUE(applications);
    std::vector<Session> sessions{store_.sessions().at("claude:a")};
    EXPECT_EQ(AlreadyLooking::inView(sessions, *applications), std::nullopt) << "B is in front";
    activate(*a);
    EXPECT_EQ(AlreadyLooking::inView(sessions, *applications), "claude:a");
}

// kitty publishes no tab bar here: a session in a tab behind the one in
// front must not count as seen just because kitty has one window.
TEST_F(GlanceOnADesktop, aSessionInABackgroundKittyTabIsNotMarked) {
    if (!std::filesystem::exists("/usr/bin/kitty")) {
        GTEST_SKIP() << "kitty is not installed";
    }
    // kitty draws with OpenGL; this makes Mesa render in software, so no graphics hardware is
    // needed.
    environment_.set("LIBGL_ALWAYS_SOFTWARE", "1");
    const std::string address = "unix:" + (folder_ / "kitty").string();
    testing::X11Peer kitty(
        display_.name(), "kitty",
        {"-o", "allow_remote_control=yes", "--listen-on", address, "sleep", "600"});
    ASSERT_TRUE(testing::eventually([&] { return child(kitty.pid()) > 0; }, 60s));
    // Read while kitty has a single child. Once the second tab is launched, the first child listed
    // would no longer be certain to be the program of the first tab.
    const std::int32_t agent = child(kitty.pid());
    ASSERT_TRUE(testing::eventually([&] { return activePID() == kitty.pid(); }, 60s));
    auto launched = testing::runProgram(
        "/usr/bin/kitty", {"@", "--to", address, "launch", "--type=tab", "sleep", "600"});
    ASSERT_EQ(launched.exitCode, 0) << launched.err;
    finish("claude:behind", agent);
    startWatching();
    // Stops early only on a wrong mark; otherwise it runs for 5 s, more than twice the dwell.
    runFor(5s, [&] { return isRead("claude:behind"); });
    EXPECT_FALSE(isRead("claude:behind")) << "the tab in front shows another program";
}

TEST_F(GlanceOnADesktop, onlyThePaneTheTmuxClientShowsIsMarked) {
    testing::TmuxServer server(folder_ / "tmux", "main", "exec sleep 600");
    ASSERT_TRUE(server.isRunning());
    // The two panes print different lines, so the text on screen can tell them apart.
    auto one = server.newWindow(
        "printf 'pane one says hello\\nsecond line of pane one\\nthird line of pane one\\n';"
        " exec sleep 600");
    auto two = server.newWindow(
        "printf 'pane two says hi\\nsecond line of pane two\\nthird line of pane two\\n';"
        " exec sleep 600");
    // tmux numbers panes from `%0`, which the server's first window already took, so the new ones
    // are `%1` and `%2`.
    ASSERT_EQ(one, "%1");
    ASSERT_EQ(two, "%2");
    // Makes the first pane's window current before the client attaches, whichever window was
    // current until now.
    server.command({"select-window", "-t", one});
    auto terminal =
        xterm("tmux", {testing::tmuxProgram, "-S", server.socket(), "attach", "-t", "main"});
    // The xterm can be active before tmux inside it has attached, so the test waits until the
    // server reports the client.
    ASSERT_TRUE(testing::eventually([&] {
        return TmuxControl{testing::tmuxProgram, server.socket()}.clients().size() == 1;
    }));
    finish("claude:one", server.panePID(one));
    finish("claude:two", server.panePID(two));
    // Confirms that the pane marker was really captured from the process; without it the session
    // would look like one running directly in a terminal.
    ASSERT_EQ(store_.sessions().at("claude:one").terminal.env.at("TMUX_PANE"), one);
    startWatching();
    runFor(8s, [&] { return isRead("claude:one"); });
    EXPECT_TRUE(isRead("claude:one"));
    // The second session is still unread, so the watcher has something to mark by mistake. 3 s is
    // longer than a full dwell.
    runFor(3s);
    EXPECT_FALSE(isRead("claude:two"));
}

}  // namespace
}  // namespace brimlatch
