// The tmux layer against real tmux servers on private sockets, with clients
// attached on pseudo-terminals of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/MultiplexerFocus.hpp"
#include "Actions/Multiplexers/MultiplexerView.hpp"
#include "Actions/Multiplexers/TmuxControl.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/ProcessRunner.hpp"
#include "tests/Support/ScopedEnvironment.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/Support/TmuxServer.hpp"
#include "tests/Support/X11Peers.hpp"

namespace brimlatch {
namespace {

using namespace std::chrono_literals;
using testing::TmuxServer;

// A server with panes %0 (a shell), %1 (a marker echoed, then a long sleep)
// and %2, and one client attached on a terminal of its own.
class TmuxLayers : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests may themselves be started inside tmux. With TMUX set, "tmux attach" refuses to
        // nest, and both variables would point at a server other than the private one.
        environment_.unset("TMUX");
        environment_.unset("TMUX_PANE");
        ASSERT_TRUE(server_.isRunning());
        marked_ = server_.newWindow("echo marker-4711; exec sleep 600");
        other_ = server_.newWindow("exec sleep 600");
        // tmux numbers panes in the order they are created, and the first shell took %0. The tests
        // use "%1" and "%2" as literals, so a different numbering has to stop them here.
        ASSERT_EQ(marked_, "%1");
        ASSERT_EQ(other_, "%2");
        client_ = std::make_unique<testing::PtyChild>(
            testing::tmuxProgram,
            std::vector<std::string>{"-S", server_.socket(), "attach", "-t", "main"},
            std::map<std::string, std::string>{{"TERM", "xterm"}});
        // Attaching happens in another process. Until the server lists the client, a focus or view
        // call has nothing to act on.
        ASSERT_TRUE(testing::eventually([&] { return tmux().clients().size() == 1; }, 20s));
        client_->readOutput(100ms);  // the first drawing, out of the terminal's way
    }

    TmuxControl tmux() const { return TmuxControl{testing::tmuxProgram, server_.socket()}; }
    // The -c option asks about the attached client, so the answer is the pane on its terminal and
    // not the server's default. The output ends in a newline, which is cut off; without one,
    // substr keeps the whole text.
    std::string shownPane() const {
        auto out = server_
                       .command({"display-message", "-p", "-c", "/dev/" + client_->ttyName(),
                                 "#{pane_id}"})
                       .out;
        return out.substr(0, out.find('\n'));
    }
    // Without a pane identifier, the code under test has to find the pane through a process
    // identifier given beside the hop.
    MultiplexerHop hop(std::optional<std::string> paneID) const {
        return MultiplexerHop{
            MultiplexerPane{MultiplexerKind::tmux, 0, std::move(paneID), server_.socket()},
            MultiplexerClient{client_->pid(), client_->ttyName(), std::nullopt}, 1};
    }

    testing::ScopedEnvironment environment_;
    testing::TempFolder folder_;
    // The socket path is built from folder_, so folder_ must be declared first. Destruction runs
    // the other way: the client goes first, then the server, then the folder holding the socket.
    TmuxServer server_{folder_ / "s", "main"};
    std::string marked_;
    std::string other_;
    std::unique_ptr<testing::PtyChild> client_;
};

TEST_F(TmuxLayers, AnAttachedClientIsListedWithItsProcessAndTerminal) {
    auto clients = tmux().clients();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(clients[0].pid, client_->pid());
    EXPECT_EQ(clients[0].tty, client_->ttyName());
    // rfind with position 0 can match only at the start, so this checks that the name begins with
    // "pts/" and carries no "/dev/".
    EXPECT_EQ(clients[0].tty->rfind("pts/", 0), 0u);
    EXPECT_TRUE(clients[0].lastActive.has_value());
    // tmux renames its processes; the listed one is the client.
    auto info = ProcessTree::info(client_->pid());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->command, "tmux: client");
    // No server listens on this path. The failed listing shows as an empty list, not as an error.
    TmuxControl nowhere{testing::tmuxProgram, (folder_ / "none").string()};
    EXPECT_TRUE(nowhere.clients().empty());
}

TEST_F(TmuxLayers, FocusingAPaneSwitchesTheClientAndAnUnknownPaneFails) {
    EXPECT_TRUE(tmux().focus("%2", client_->ttyName()));
    EXPECT_EQ(shownPane(), "%2");
    EXPECT_TRUE(tmux().focus("%1", client_->ttyName()));
    EXPECT_EQ(shownPane(), "%1");
    // A failed focus must leave the client where it was, on %1.
    EXPECT_FALSE(tmux().focus("%99", client_->ttyName()));
    EXPECT_EQ(shownPane(), "%1");
}

TEST_F(TmuxLayers, AViewNamesTheShownPaneAndTheTitleTmuxSets) {
    ASSERT_TRUE(tmux().focus("%2", client_->ttyName()));
    auto view = tmux().view(client_->ttyName());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->pane, "%2");
    EXPECT_TRUE(view->title.has_value());
    // The option is changed on the running server between two views, so the second must ask tmux
    // again; its title is then gone while the view itself still comes back.
    server_.command({"set", "-g", "set-titles", "off"});
    view = tmux().view(client_->ttyName());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->title, std::nullopt);
}

TEST_F(TmuxLayers, ReadingAHopWhoseClientShowsAnotherPaneStillCarriesTitleAndText) {
    ASSERT_TRUE(tmux().focus("%2", client_->ttyName()));
    auto reach = MultiplexerReach::live();
    // The client shows %2 but the hop names %1. That makes showsSession false, yet the text is
    // still read from %1, the only pane that echoes the marker.
    auto reading = MultiplexerView::readNow({hop("%1")}, std::nullopt, std::nullopt, reach);
    EXPECT_FALSE(reading.showsSession);
    EXPECT_TRUE(reading.title.has_value());
    ASSERT_TRUE(reading.paneText.has_value());
    EXPECT_NE(reading.paneText->find("marker-4711"), std::string::npos);

    // Without a pane identifier the pane is the one holding the process.
    ASSERT_TRUE(tmux().focus("%1", client_->ttyName()));
    // The process of %1 leads to pane %1, which the client was just switched to, so the session
    // counts as shown.
    reading =
        MultiplexerView::readNow({hop(std::nullopt)}, server_.panePID("%1"), std::nullopt, reach);
    EXPECT_TRUE(reading.showsSession);
    EXPECT_NE(reading.paneText.value_or("").find("marker-4711"), std::string::npos);

    // No pane identifier and no process: nothing to compare, no text.
    reading = MultiplexerView::readNow({hop(std::nullopt)}, std::nullopt, std::nullopt, reach);
    EXPECT_FALSE(reading.showsSession);
    EXPECT_TRUE(reading.title.has_value());
    EXPECT_EQ(reading.paneText, std::nullopt);
}

// A tmux that writes each argument vector to a log, then runs the real one.
std::string loggingTmux(const testing::TempFolder& folder) {
    auto wrapper = folder / "tmux-wrapper";
    // "$*" joins the arguments into one log line, while "$@" hands them on as separate words.
    // Through exec the real tmux takes the shell's place, so its output and exit status reach the
    // caller unchanged.
    std::ofstream(wrapper) << "#!/bin/sh\necho \"$*\" >> '" << (folder / "argv.log").string()
                           << "'\nexec " << testing::tmuxProgram << " \"$@\"\n";
    ::chmod(wrapper.c_str(), 0755);
    return wrapper.string();
}

std::vector<std::string> loggedCommands(const testing::TempFolder& folder) {
    std::vector<std::string> commands;
    std::ifstream log(folder / "argv.log");
    for (std::string line; std::getline(log, line);) {
        // For "-S /x/s switch-client -c pts/1" the inner find stops at the space after -S and the
        // outer at the one after the socket, so words starts at "switch-client". This holds only
        // while the socket path has no space in it.
        auto words = line.substr(line.find(' ', line.find(' ') + 1) + 1);  // past "-S <socket>"
        commands.push_back(words.substr(0, words.find(' ')));
    }
    return commands;
}

TEST_F(TmuxLayers, FocusRunsTheSelectionCommandsOnlyForAPaneItCanName) {
    testing::ManualMainActor actor;
    testing::TempFolder logs;
    auto reach = MultiplexerReach::live();
    // The capture is initialised once, so the wrapper is written here and later calls only return
    // its path.
    reach.tmuxBinary = [wrapper = loggingTmux(logs)] { return wrapper; };
    auto focusOnce = [&](std::optional<std::string> paneID, std::optional<std::int64_t> owner) {
        std::optional<MultiplexerKind> result = MultiplexerKind::herdr;  // not a possible answer
        auto focusing =
            MultiplexerFocus::focus({hop(std::move(paneID))}, owner, std::nullopt, reach);
        auto handle = startMainTask(std::move(focusing),
                                    [&](std::optional<MultiplexerKind> kind) { result = kind; });
        actor.runPending();
        actor.drainBackground();
        EXPECT_NE(result, MultiplexerKind::herdr) << "not delivered";
        return result;
    };

    // The result is nullopt when the pane was selected, otherwise the kind of the hop that could
    // not be. With neither pane nor owner there is nothing to select, so tmux is not run at all.
    EXPECT_EQ(focusOnce(std::nullopt, std::nullopt), MultiplexerKind::tmux);
    EXPECT_TRUE(loggedCommands(logs).empty());

    EXPECT_EQ(focusOnce("%2", std::nullopt), std::nullopt);
    EXPECT_EQ(loggedCommands(logs), (std::vector<std::string>{"switch-client", "select-window",
                                                              "select-pane", "display-message"}));
    EXPECT_EQ(shownPane(), "%2");

    // Found through the owner's process: the listing comes first.
    EXPECT_EQ(focusOnce(std::nullopt, server_.panePID("%1")), std::nullopt);
    // The log is not cleared between calls. The focus on %2 wrote entries 0 to 3, so entry 4 is
    // the first command of this one.
    EXPECT_EQ(loggedCommands(logs).at(4), "list-panes");
    EXPECT_EQ(shownPane(), "%1");
}

}  // namespace
}  // namespace brimlatch
