// A small client for local services that speak one line of bytes per message
// over a Unix-domain stream socket (Herdr's control sockets): a connection
// for callers that read many lines, a one-shot exchange, and the check that a
// socket and its folder are the user's own, which guards every socket the
// application connects to on another program's word. Knows nothing of JSON.
// Blocking: callers run it off the main actor or with short time limits.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brimlatch::UnixLineSocket {

/// Why a connection or an exchange gave up; callers turn it into their own
/// wording, so it carries no text for users.
class Failure : public std::exception {
  public:
    enum Case {
        /// Creating or connecting failed, the path does not fit, or a send failed.
        unreachable,
        /// No complete reply line: a receive error or time-out, the peer
        /// closing in mid-line, a line too long, or (in an exchange) the peer
        /// closing before a byte.
        noReply,
    };
    explicit Failure(Case value) : value_(value) {}
    Case value() const { return value_; }
    const char* what() const noexcept override {
        return value_ == unreachable ? "unreachable" : "no reply";
    }
    friend bool operator==(const Failure& failure, Case value) { return failure.value_ == value; }

  private:
    Case value_;
};

/// Most bytes of a socket path, its terminating NUL included.
inline constexpr std::size_t pathField = 104;
/// Most bytes taken from the socket per receive.
inline constexpr std::size_t chunkSize = 65536;
/// Most bytes buffered without a line feed.
inline constexpr std::size_t lineLimit = 0xFFFFFF;

class Connection {
  public:
    /// Connects, with every single send and receive limited to `timeout`
    /// (zero or less: no limit). Throws Failure::unreachable.
    Connection(const std::string& path, std::chrono::microseconds timeout);
    /// Closes the descriptor, only now, so that a reader woken by close()
    /// never touches a reused one.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Writes `message` and one line feed. Throws Failure::unreachable.
    void send(std::string_view message);
    /// The next line without its line feed; none when the peer closed cleanly
    /// with nothing buffered. Lines received in one chunk are handed out one
    /// by one without receiving again. Throws Failure::noReply.
    std::optional<std::string> readLine();
    /// Shuts the socket down, waking a reader blocked in another thread. Any
    /// thread, any number of times.
    void close();

    int descriptor() const { return fd_; }

  private:
    int fd_ = -1;
    std::string buffer_;
    std::mutex lock_;
    bool isClosed_ = false;  // guarded by lock_
};

/// Connects, sends `request` as one line, reads one reply line and closes.
/// Throws Failure.
std::string exchange(const std::string& path, std::string_view request,
                     std::chrono::microseconds timeout);

/// Whether `path` is a socket of the user the process runs as, in a folder of
/// that user that nobody else may write to, neither followed through a
/// symbolic link. Never fails: any doubt is false.
bool isOwnSocket(const std::string& path);

}  // namespace brimlatch::UnixLineSocket
