// The helper's side of the hook socket: connecting, writing and reading
// against one deadline per path, so that a stuck application never holds the
// agent for longer than promised; writing without raising SIGPIPE; and
// carrying on through a stop and continue (an agent's Ctrl-Z and fg), which
// interrupts a wait that has a time-out.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::HookSocket {

using Clock = std::chrono::steady_clock;

/// The path field both sides agree on (macOS's size; Linux allows 108).
inline constexpr size_t socketPathField = 104;

struct Connection {
    std::optional<int> socket;
    int error = 0;  // errno of the failed step, 0 on success
};

/// Connects to the Unix socket at `path`, giving up at `deadline`: on Linux
/// a connect to a listener whose backlog is full waits, and without a limit
/// it would hold the agent. A path too long for the agreed field is not tried
/// (ENAMETOOLONG).
Connection connectToSocket(const std::filesystem::path& path, Clock::time_point deadline);

/// Writes every byte; false when a write returns 0 or fails. An interrupted
/// write is retried. Sockets are written without SIGPIPE.
bool writeAll(int fd, std::string_view bytes);

/// Writes every byte to a connected socket by `deadline`, however the peer
/// drains it; false when the deadline passes or a send fails. Never raises
/// SIGPIPE.
bool sendAll(int socket, std::string_view bytes, Clock::time_point deadline);

/// Reads until the peer closes or a read fails, or no byte came in time: the
/// first is due by `firstByteBy`, each later one within `between` of the one
/// before. Answers what arrived.
std::string readUntilClosed(int socket, Clock::time_point firstByteBy,
                            std::chrono::milliseconds between);

}  // namespace brimlatch::HookSocket
