// A real tmux server on a private socket in a temporary folder, for tests of
// the multiplexer layers: created with one detached session and killed with
// the test. Commands run without the test's own TMUX, so a test started
// inside tmux does not reach the user's server.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/Support/ProcessRunner.hpp"

namespace brimlatch::testing {

class TmuxServer {
  public:
    /// A server whose session `session` runs `command` (a shell when empty)
    /// in pane "%0", 80 columns by 24 lines, with set-titles on.
    TmuxServer(const std::filesystem::path& socket, const std::string& session,
               const std::string& command = {});
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    /// Whether the server started.
    bool isRunning() const { return running_; }
    const std::string& socket() const { return socket_; }
    /// Runs tmux with "-S" and the socket before `arguments`.
    RunResult command(const std::vector<std::string>& arguments) const;
    /// A new window running `command`; its pane identifier.
    std::string newWindow(const std::string& command) const;
    /// The process id of the pane's own process.
    int panePID(const std::string& pane) const;
    /// The server's process id.
    int serverPID() const;

  private:
    std::string socket_;
    bool running_ = false;
};

/// The tmux executable the tests use.
inline constexpr const char* tmuxProgram = "/usr/bin/tmux";

}  // namespace brimlatch::testing
