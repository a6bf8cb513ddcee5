#include "spindrel/HookSocket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace brimlatch::HookSocket {

namespace {

/// Whole milliseconds until `deadline`, at least 0 (rounded up, so a wait
/// never ends just short of it).
long long millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max<long long>(left.count(), 0);
}

timeval asTimeval(long long milliseconds) {
    return timeval{static_cast<time_t>(milliseconds / 1000),
                   static_cast<suseconds_t>(milliseconds % 1000) * 1000};
}

/// Waits until `socket` is ready for `events` or `deadline` passes; false
/// when it passed or the wait failed. A stop and continue only shortens one
/// round of the wait.
bool waitFor(int socket, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd ready{socket, events, 0};
        const int count = ::poll(&ready, 1, static_cast<int>(millisecondsUntil(deadline)));
        if (count > 0) {
            return true;
        }
        if (count == 0 || errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

Connection connectToSocket(const std::filesystem::path& path, Clock::time_point deadline) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {std::nullopt, errno};
    }
    const std::string& bytes = path.native();
    if (bytes.size() + 1 > socketPathField) {
        ::close(fd);
        return {std::nullopt, ENAMETOOLONG};
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.c_str(), bytes.size() + 1);
    for (;;) {
        // A Unix socket cannot be connected without blocking and waited on,
        // so the wait is bounded by the send time-out, set to what is left.
        const long long left = millisecondsUntil(deadline);
        if (left == 0) {
            ::close(fd);
            return {std::nullopt, ETIMEDOUT};
        }
        timeval limit = asTimeval(left);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
            errno == EISCONN) {
            return {fd, 0};
        }
        if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            return {std::nullopt, error};
        }
    }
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
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool sendAll(int socket, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // Never blocking in send: a blocked send would restart its own
        // time-out after every partial write.
        const ssize_t sent =
            ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
        if (!waitFor(socket, POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

std::string readUntilClosed(int socket, Clock::time_point firstByteBy,
                            std::chrono::milliseconds between) {
    std::string reply;
    char buffer[65536];
    Clock::time_point due = firstByteBy;
    for (;;) {
        // Bytes that came while the helper was stopped are read even when
        // their time is past: the lease was renewed meanwhile.
        if (!waitFor(socket, POLLIN, due)) {
            return reply;
        }
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (got <= 0) {
            return reply;
        }
        reply.append(buffer, static_cast<size_t>(got));
        due = Clock::now() + between;
    }
}

}  // namespace brimlatch::HookSocket
