// The multiplexer layers between a session's agent and the terminal on
// screen: the pane that holds it inside a server, the client attached to that
// server, and a hop joining the two. A session's hops go innermost first:
// hop 0's pane holds the agent, and each later hop's pane holds the client
// of the hop before it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/MultiplexerKind.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct MultiplexerPane {
    MultiplexerKind kind = MultiplexerKind::tmux;
    /// The server process that owns the pane; 0 for a Herdr-core pane named
    /// by an environment, which names no server process.
    std::int64_t serverPID = 0;
    /// The multiplexer's own pane identifier ("%3" for tmux); none means the
    /// pane is found through the processes it must hold.
    std::optional<std::string> paneID;
    /// The server's control socket; none means it is looked for among the
    /// sockets the server process holds.
    std::optional<std::string> socketPath;

    /// The Herdr-core terminal an agent's environment names through
    /// "HC_TERMINAL_ID" and "HC_TERMINAL_SOCKET", both present and not empty.
    static std::optional<MultiplexerPane> herdrCoreTerminal(
        const std::map<std::string, std::string>& environment);

    friend bool operator==(const MultiplexerPane&, const MultiplexerPane&) = default;
};

struct MultiplexerClient {
    std::int64_t pid = 0;
    /// The client's terminal without "/dev/" ("pts/3").
    std::optional<std::string> tty;
    /// When the client last had input, as the multiplexer reports it.
    std::optional<Date> lastActive;

    /// The client with the latest activity, one without any counting as the
    /// most distant past; the earlier client wins a tie. None for none.
    static std::optional<MultiplexerClient> mostRecentlyActive(
        const std::vector<MultiplexerClient>& clients);

    friend bool operator==(const MultiplexerClient&, const MultiplexerClient&) = default;
};

struct MultiplexerHop {
    MultiplexerPane pane;
    /// The client chosen to reach the pane's server.
    MultiplexerClient client;
    /// How many clients were attached when the hop was resolved.
    std::int64_t clientCount = 0;

    friend bool operator==(const MultiplexerHop&, const MultiplexerHop&) = default;
};

namespace MultiplexerView {
/// What the layers show of a session, read without changing anything.
struct Reading {
    /// Every layer shows the pane on the way to the session.
    bool showsSession = false;
    /// The title the outermost layer sets on its terminal window.
    std::optional<std::string> title;
    /// The visible text of the session's own pane.
    std::optional<std::string> paneText;
    friend bool operator==(const Reading&, const Reading&) = default;
};
}  // namespace MultiplexerView

}  // namespace brimlatch
