// The host walk over the running system: real tmux servers nested inside
// each other, a terminal on a private X display, and a server that stops
// answering.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Actions/Jump/TerminalBinder.hpp"
#include "Actions/Jump/TerminalHostResolver.hpp"
#include "Actions/Multiplexers/MultiplexerView.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "Platform/Desktop/X11RunningApplications.hpp"
#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/TmuxServer.hpp"
#include "tests/Support/VirtualDisplay.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using testing::TmuxServer;

// Each test starts real tmux servers in a temporary folder, builds a Session from the process in a
// pane, resolves it through TerminalBinder and compares the outcome with what the servers
// themselves report. The client lists read here serve twice: polled, they tell when an attach has
// taken effect, and afterwards they supply the expected client PIDs and ttys. Tests that expect a
// host also need an X display, a window manager and xterm, and are skipped when no display can be
// started. The others resolve against an empty application list, except the detached case, which
// shares the nested fixture.
std::vector<MultiplexerClient> clientsOf(const TmuxServer& server) {
    return TmuxControl{testing::tmuxProgram, server.socket()}.clients();
}

/// The agent's binding as a hook would report it.
Session agentSession(std::int32_t agent) {
    Session session;
    session.id = "claude:nested";
    // Unless the tests themselves run in "/", this differs from their working directory, so a
    // surface.cwd equal to current_path() cannot have come from the session.
    session.cwd = "/";
    session.terminal.ownerPID = agent;
    // Both lookups may come back empty, for instance when the process has ended; the session then
    // keeps its owner PID and leaves the tty or environment at its default.
    if (auto info = ProcessTree::info(agent)) {
        session.terminal.tty = info->terminalName();
    }
    if (auto parsed = ProcessArguments::lookup(agent)) {
        session.terminal.env = parsed->environment;
    }
    return session;
}

// An agent (sleep) in the inner server, whose client runs in a pane of the
// outer server, whose client runs in an xterm on a private display.
class NestedTmux : public ::testing::Test {
  protected:
    void SetUp() override {
        environment_.unset("TMUX");
        environment_.unset("TMUX_PANE");
        ASSERT_TRUE(inner_.isRunning() && outer_.isRunning());
        agent_ = inner_.panePID("%0");
        // The only client the inner server can have is the one started as the outer server's pane
        // command, so a count of one means the nesting is in place.
        ASSERT_TRUE(testing::eventually([&] { return clientsOf(inner_).size() == 1; }, 20s));
        // A missing display skips the test instead of failing it. The nesting checks above have
        // run by then, so broken nesting still fails on a machine without X.
        if (display_.name().empty()) {
            GTEST_SKIP() << display_.failure();
        }
        windowManager_ = testing::startWindowManager(display_.name());
        ASSERT_TRUE(windowManager_);
        // xterm runs what follows -e as its child, so the outer server's client descends from
        // terminal_->pid(), the process the walk is expected to end at.
        terminal_ = std::make_unique<testing::X11Peer>(
            display_.name(), "xterm",
            std::vector<std::string>{"-e", testing::tmuxProgram, "-S", outer_.socket(), "attach",
                                     "-t", "outer"});
        ASSERT_TRUE(testing::eventually([&] { return clientsOf(outer_).size() == 1; }, 30s));
        applications_ = X11RunningApplications::connect(display_.name());
        ASSERT_TRUE(applications_);
        // An attached tmux client does not prove that the xterm is already listed as an
        // application. Without this wait, resolver() could be built from a list that lacks the
        // host.
        ASSERT_TRUE(testing::eventually(
            [&] {
                for (const auto& application : applications_->list()) {
                    if (application.pid == terminal_->pid()) {
                        return true;
                    }
                }
                return false;
            },
            30s));
        // The tests search the pane text for this marker, so the shell must have printed it before
        // any reading is taken.
        ASSERT_TRUE(testing::eventually(
            [&] {
                auto text = inner_.command({"capture-pane", "-p", "-t", "%0"}).out;
                return text.find("nest-marker-55") != std::string::npos;
            },
            20s));
    }

    // Built anew on each call from what list() returns then; applications_ must be set, which
    // SetUp asserts.
    TerminalHostResolver resolver() const {
        return TerminalHostResolver::live(applications_->list());
    }

    // Members are built in declaration order and destroyed in reverse. The folder therefore exists
    // before the servers put their sockets in it, inner_ is constructed before outer_ runs a
    // command that attaches to it, and the xterm and window manager go away before the display
    // they use.
    testing::ScopedEnvironment environment_;
    testing::TempFolder folder_;
    // exec replaces the shell with sleep under the same PID, so the PID tmux reports for the pane
    // is that of the agent itself.
    TmuxServer inner_{folder_ / "i", "inner", "echo nest-marker-55; exec sleep 600"};
    // tmux sets TMUX in its panes; env -u TMUX removes the variable again before the inner attach
    // starts.
    TmuxServer outer_{folder_ / "o", "outer",
                      "env -u TMUX " + std::string(testing::tmuxProgram) + " -S " +
                          (folder_ / "i").string() + " attach -t inner"};
    std::int32_t agent_ = 0;
    testing::VirtualDisplay display_{"640x480x24"};
    std::unique_ptr<testing::X11Peer> windowManager_;
    std::unique_ptr<testing::X11Peer> terminal_;
    std::shared_ptr<X11RunningApplications> applications_;
};

// The walk goes from sleep to the inner server, to its client in the outer pane, to the outer
// server, to its client, and ends at xterm. Hops are stored in that order, so hops[0] is the layer
// nearest the agent.
TEST_F(NestedTmux, TheAgentResolvesToTheTerminalThroughBothLayers) {
    auto session = agentSession(agent_);
    auto resolution = TerminalBinder::resolveHost(session, resolver());
    const TerminalHost* host = resolution.hostValue();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->app.pid, terminal_->pid());
    ASSERT_EQ(host->hops.size(), 2u);

    const auto innerClient = clientsOf(inner_).at(0);
    const auto outerClient = clientsOf(outer_).at(0);
    EXPECT_EQ(host->hops[0].pane,
              (MultiplexerPane{MultiplexerKind::tmux, inner_.serverPID(), "%0", inner_.socket()}));
    EXPECT_EQ(host->hops[0].client.pid, innerClient.pid);
    EXPECT_EQ(host->hops[0].clientCount, 1);
    // The inner client runs without TMUX: the outer server's socket is found
    // among the sockets its process holds when needed.
    EXPECT_EQ(host->hops[1].pane.kind, MultiplexerKind::tmux);
    EXPECT_EQ(host->hops[1].pane.serverPID, outer_.serverPID());
    EXPECT_EQ(host->hops[1].pane.paneID, "%0");
    EXPECT_EQ(host->hops[1].client.pid, outerClient.pid);
    // The surface describes the last client, the one running directly in the xterm, and not the
    // agent's own pane.
    EXPECT_EQ(host->surface.tty, outerClient.tty);
    EXPECT_EQ(host->surface.pid, outerClient.pid);
    // The outer client inherits its directory from this test process through xterm, while the
    // session says "/"; the client's directory is the one expected.
    EXPECT_EQ(host->surface.cwd, std::filesystem::current_path().string());

    auto reading = MultiplexerView::readNow(host->hops, agent_, std::nullopt);
    EXPECT_TRUE(reading.showsSession);
    EXPECT_TRUE(reading.title.has_value());
    // value_or("") turns a missing pane text into a failed expectation instead of an exception.
    EXPECT_NE(reading.paneText.value_or("").find("nest-marker-55"), std::string::npos);

    // The outer client shows another window: the layers no longer show it.
    outer_.command({"new-window", "exec sleep 600"});
    reading = MultiplexerView::readNow(host->hops, agent_, std::nullopt);
    // new-window without -d makes the new window current, which hides the inner client. Only
    // showsSession changes: the title and text of the agent's pane can still be read while it is
    // out of sight.
    EXPECT_FALSE(reading.showsSession);
    EXPECT_TRUE(reading.title.has_value());
    EXPECT_NE(reading.paneText.value_or("").find("nest-marker-55"), std::string::npos);
}

TEST_F(NestedTmux, ADetachedInnerServerLeavesItsPaneUnattached) {
    // With -a, tmux detaches all clients except the target one; the second command then detaches
    // that one too.
    inner_.command({"detach-client", "-a"});
    inner_.command({"detach-client"});
    ASSERT_TRUE(testing::eventually([&] { return clientsOf(inner_).empty(); }, 20s));
    auto resolution = TerminalBinder::resolveHost(agentSession(agent_), resolver());
    // The walk stops at the first server without a client, so the pane reported is the agent's own
    // in the inner server.
    EXPECT_EQ(resolution, HostResolution::unattached(MultiplexerPane{
                              MultiplexerKind::tmux, inner_.serverPID(), "%0", inner_.socket()}));
}

TEST(NestedTmuxWithoutTerminal, AClientNoApplicationShowsLeavesTheLastHopsPaneUnattached) {
    testing::ScopedEnvironment environment;
    environment.unset("TMUX");
    environment.unset("TMUX_PANE");
    testing::TempFolder folder;
    TmuxServer inner(folder / "i", "inner", "exec sleep 600");
    TmuxServer outer(folder / "o", "outer",
                     "env -u TMUX " + std::string(testing::tmuxProgram) + " -S " +
                         (folder / "i").string() + " attach -t inner");
    ASSERT_TRUE(inner.isRunning() && outer.isRunning());
    // The outer client runs on a terminal of this test, which no desktop lists.
    testing::PtyChild client(testing::tmuxProgram, {"-S", outer.socket(), "attach", "-t", "outer"},
                             {{"TERM", "xterm"}});
    ASSERT_TRUE(testing::eventually(
        [&] { return clientsOf(inner).size() == 1 && clientsOf(outer).size() == 1; }, 20s));
    // The empty application list leaves no process that could count as a host, although both
    // servers have a client.
    auto resolution = TerminalBinder::resolveHost(agentSession(inner.panePID("%0")),
                                                  TerminalHostResolver::live({}));
    auto* unattached = std::get_if<HostResolution::Unattached>(&resolution.value);
    ASSERT_TRUE(unattached);
    // Both layers were walked: the pane named belongs to the outer server, the last one reached,
    // not to the one holding the agent.
    EXPECT_EQ(unattached->pane.serverPID, outer.serverPID());
    EXPECT_EQ(unattached->pane.paneID, "%0");
}

// Two xterms attached to one server: the first to the agent's session, the
// second, used more recently, to another one. The jump and the glance go
// to the first, which shows the pane without switching anything.
TEST(TwoTmuxClients, TheClientWhoseSessionHoldsThePaneIsChosenOverAMoreRecentOne) {
    testing::ScopedEnvironment environment;
    environment.unset("TMUX");
    environment.unset("TMUX_PANE");
    testing::TempFolder folder;
    TmuxServer server(folder / "s", "main", "exec sleep 600");
    ASSERT_TRUE(server.isRunning());
    // -d creates the session without attaching a client, so the counts of 1 and 2 awaited below
    // come from the xterms alone.
    ASSERT_EQ(server.command({"new-session", "-d", "-s", "play", "exec sleep 600"}).exitCode, 0);
    testing::VirtualDisplay display("640x480x24");
    if (display.name().empty()) {
        GTEST_SKIP() << display.failure();
    }
    auto windowManager = testing::startWindowManager(display.name());
    ASSERT_TRUE(windowManager);
    auto attach = [&](const std::string& session) {
        return std::make_unique<testing::X11Peer>(
            display.name(), "xterm",
            std::vector<std::string>{"-e", testing::tmuxProgram, "-S", server.socket(), "attach",
                                     "-t", session});
    };
    auto mainTerminal = attach("main");
    // Waiting before the second xterm starts makes the sole entry in the list certain to be the
    // client of "main".
    ASSERT_TRUE(testing::eventually([&] { return clientsOf(server).size() == 1; }, 30s));
    const MultiplexerClient mainClient = clientsOf(server).at(0);
    // tmux keeps activity in whole seconds: the second client is strictly later.
    std::this_thread::sleep_for(1100ms);
    auto playTerminal = attach("play");
    ASSERT_TRUE(testing::eventually([&] { return clientsOf(server).size() == 2; }, 30s));
    auto clients = clientsOf(server);
    auto play = std::find_if(clients.begin(), clients.end(),
                             [&](const MultiplexerClient& c) { return c.pid != mainClient.pid; });
    ASSERT_NE(play, clients.end());
    // This precondition gives the test its meaning: if the main client were the more recent one, a
    // choice by activity alone would pass as well.
    ASSERT_EQ(MultiplexerClient::mostRecentlyActive(clients)->pid, play->pid);

    auto applications = X11RunningApplications::connect(display.name());
    ASSERT_TRUE(applications);
    ASSERT_TRUE(testing::eventually([&] { return applications->list().size() == 2; }, 30s));
    auto resolution = TerminalBinder::resolveHost(agentSession(server.panePID("%0")),
                                                  TerminalHostResolver::live(applications->list()));
    const TerminalHost* host = resolution.hostValue();
    ASSERT_TRUE(host);
    ASSERT_EQ(host->hops.size(), 1u);
    EXPECT_EQ(host->hops[0].client.pid, mainClient.pid);
    // The count covers the server's clients as a whole, including the one whose session does not
    // hold the pane.
    EXPECT_EQ(host->hops[0].clientCount, 2);
    EXPECT_EQ(host->app.pid, mainTerminal->pid());
    EXPECT_EQ(host->surface.tty, mainClient.tty);
}

TEST(StoppedTmux, AResolutionSaysTheServerIsNotAnsweringWithoutWaitingForIt) {
    testing::ScopedEnvironment environment;
    environment.unset("TMUX");
    testing::TempFolder folder;
    TmuxServer server(folder / "s", "main", "exec sleep 600");
    ASSERT_TRUE(server.isRunning());
    // The pane PID, the server PID and the session are collected before SIGSTOP, because a stopped
    // server cannot reply to tmux commands.
    const std::int32_t agent = server.panePID("%0");
    const int serverPID = server.serverPID();
    auto session = agentSession(agent);
    ASSERT_EQ(::kill(serverPID, SIGSTOP), 0);

    testing::ManualMainActor actor;
    std::optional<HostResolution> resolved;
    auto resolving =
        TerminalBinder::resolveHostInBackground(session, TerminalHostResolver::live({}));
    auto handle = startMainTask(std::move(resolving),
                                [&](HostResolution resolution) { resolved = resolution; });
    // A 100 ms timer kept on the main actor, whose clock follows real time.
    const auto started = std::chrono::steady_clock::now();
    auto latest = started;
    std::chrono::steady_clock::duration worstLateness{};
    // The 30 s limit ends the loop even if the resolution never arrives; the assertion on resolved
    // then fails instead of the test hanging.
    while (!resolved && std::chrono::steady_clock::now() - started < 30s) {
        bool fired = false;
        auto timer = actor.after(100ms, [&] { fired = true; });
        std::this_thread::sleep_until(latest + 100ms);
        actor.advance(100ms);
        auto now = std::chrono::steady_clock::now();
        EXPECT_TRUE(fired);
        // Lateness is measured from the previous pass, so it does not add up. If a pass ends at
        // 112 ms it is 12 ms late and the next is due at 212 ms; work that blocked the main actor
        // for 300 ms would show here and exceed the limit.
        worstLateness = std::max(worstLateness, now - (latest + 100ms));
        latest = now;
    }
    const auto took = std::chrono::steady_clock::now() - started;
    ::kill(serverPID, SIGCONT);

    // Checked only after SIGCONT, so a failed assertion does not leave the server stopped when the
    // test returns early.
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, HostResolution::notAnswering(MultiplexerPane{
                             MultiplexerKind::tmux, serverPID, "%0", server.socket()}));
    EXPECT_LT(took, 2s) << "a stopped server is not waited for";
    EXPECT_LE(worstLateness, 100ms);
}

}  // namespace
}  // namespace brimlatch
