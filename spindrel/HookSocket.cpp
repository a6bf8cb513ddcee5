#include "spindrel/HookSocket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brimlatch::HookSocket {

namespace {
timeval asTimeval(std::chrono::milliseconds duration) {
    auto count = duration.count();
    return timeval{static_cast<time_t>(count / 1000),
                   static_cast<suseconds_t>(count % 1000) * 1000};
}
}  // namespace

Connection connectToSocket(const std::filesystem::path& path,
                           std::chrono::milliseconds sendTimeout) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {std::nullopt, errno};
    }
    const std::string& bytes = path.native();
    if (bytes.size() + 1 > socketPathField) {
        ::close(fd);
        return {std::nullopt, ENAMETOOLONG};
    }
    // Before connect: on Linux a connect to a listener whose backlog is full
    // waits for the send time-out, and without one it would hold the agent.
    timeval limit = asTimeval(sendTimeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.c_str(), bytes.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        ::close(fd);
        return {std::nullopt, error};
    }
    return {fd, 0};
}

void setReceiveTimeout(int socket, std::chrono::milliseconds timeout) {
    timeval limit = asTimeval(timeout);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

bool writeAll(int fd, std::string_view bytes) {
    bool isSocket = true;
    while (!bytes.empty()) {
        ssize_t written = isSocket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) : -1;
        if (written < 0 && isSocket && errno == ENOTSOCK) {
            isSocket = false;
        }
        if (!isSocket) {
            written = ::write(fd, bytes.data(), bytes.size());
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool sendAll(int socket, std::string_view bytes, std::chrono::milliseconds deadline) {
    using Clock = std::chrono::steady_clock;
    const auto giveUpAt = Clock::now() + deadline;
    while (!bytes.empty()) {
        // Never blocking in send: a blocked send would restart its own
        // time-out after every partial write.
        const ssize_t sent =
            ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return false;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(giveUpAt - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd ready{socket, POLLOUT, 0};
        if (::poll(&ready, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::string readUntilClosed(int socket) {
    std::string reply;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) {
            return reply;
        }
        reply.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace brimlatch::HookSocket
