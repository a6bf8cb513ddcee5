// The helper's side of the hook socket: connecting without ever waiting on a
// stuck application for long, and writing without raising SIGPIPE.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::HookSocket {

/// The path field both sides agree on (macOS's size; Linux allows 108).
inline constexpr size_t socketPathField = 104;

struct Connection {
    std::optional<int> socket;
    int error = 0;  // errno of the failed step, 0 on success
};

/// Connects to the Unix socket at `path`. The send time-out is set before
/// connecting, so a listener whose backlog is full costs at most that long.
/// A path too long for the agreed field is not tried (ENAMETOOLONG).
Connection connectToSocket(const std::filesystem::path& path,
                           std::chrono::milliseconds sendTimeout);

/// Sets the receive time-out on a connected socket.
void setReceiveTimeout(int socket, std::chrono::milliseconds timeout);

/// Writes every byte; false when a write returns 0 or fails (an interrupted
/// write included). Sockets are written without SIGPIPE.
bool writeAll(int fd, std::string_view bytes);

/// Writes every byte to a connected socket within `deadline` for the whole
/// write, however the peer drains it; false when the deadline passes or a
/// send fails. Never raises SIGPIPE.
bool sendAll(int socket, std::string_view bytes, std::chrono::milliseconds deadline);

/// Reads until the peer closes, a read fails, or the receive time-out passes
/// without a byte; answers what arrived.
std::string readUntilClosed(int socket);

}  // namespace brimlatch::HookSocket
