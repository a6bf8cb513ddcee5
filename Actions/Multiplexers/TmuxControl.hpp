// The application's only way of talking to tmux: short command lines against
// one server, addressed by its socket, and the parsers of what they print:
// the attached clients, the pane a client shows with the title tmux gives its
// terminal, and the pane that holds a process. Every command blocks its
// caller for up to five seconds; callers run it off the main actor.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Actions/Multiplexers/MultiplexerLayers.hpp"
#include "Platform/Processes/ProcessFacts.hpp"

namespace brimlatch {

struct TmuxControl {
    /// The time limit of every command.
    static constexpr std::chrono::seconds commandLimit{5};

    struct View {
        std::string pane;
        /// The window title tmux sets on the client's terminal, when it sets one.
        std::optional<std::string> title;
        friend bool operator==(const View&, const View&) = default;
    };

    /// The absolute path of the tmux executable.
    std::string executable;
    /// The server's socket; every command goes to this server.
    std::string socketPath;

    /// Runs tmux with "-S" and the socket before `arguments`; its standard
    /// output when it exits with status 0 within the limit.
    std::optional<std::string> run(const std::vector<std::string>& arguments) const;
    /// Switches the client (the most recent one when no terminal is given)
    /// to the pane, its window and the pane within it; whether the client
    /// shows the pane afterwards.
    bool focus(const std::string& pane, const std::optional<std::string>& clientTTY) const;
    /// The pane the client on `clientTTY` ("pts/3") shows, with its title.
    std::optional<View> view(const std::string& clientTTY) const;
    /// The attached clients; empty on any failure.
    std::vector<MultiplexerClient> clients() const;
    /// The attached clients whose session holds the pane (a window linked
    /// into several sessions is held by each); empty on any failure.
    std::vector<std::int64_t> clientsHolding(const std::string& pane) const;
    /// "#{pane_id} #{pane_pid}" of every pane of the server.
    std::optional<std::string> listPanes() const;
    /// The visible text of the pane.
    std::optional<std::string> capturePane(const std::string& pane) const;

    /// The tmux executable: a fixed place, else what the user's login shell
    /// finds. Remembered once found; a search that finds nothing is repeated
    /// next time.
    static std::optional<std::string> locateBinary();
    /// The same search over `places`, then `shell` with "-lc" and "command -v tmux".
    static std::optional<std::string> locateBinary(const std::vector<std::string>& places,
                                                   const std::string& shell);
    /// The path of the first socket that has a path and no peer: the
    /// server's listening socket.
    static std::optional<std::string> serverSocket(
        const std::vector<ProcessFacts::UnixSocket>& sockets);
    /// The pane whose own process is one of `chain`, from the pane listing.
    static std::optional<std::string> pane(const std::vector<std::int64_t>& containing,
                                           const std::string& listPanesOutput);
    static std::vector<MultiplexerClient> parseClients(const std::string& output);
    /// From lines "<client pid> <session id>" and "<pane id> <session id>"
    /// in one listing: the clients of the sessions that hold `pane`.
    static std::vector<std::int64_t> parseHolders(const std::string& output,
                                                  const std::string& pane);
    static std::optional<View> parseView(const std::string& output);

#ifdef BRIMLATCH_TESTING
    static void forgetBinaryForTesting();
#endif
};

}  // namespace brimlatch
