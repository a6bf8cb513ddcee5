/*
 * Carries newline-terminated messages over a blocking Unix-domain stream socket, and checks who
 * owns a socket path. A Connection is connected once its constructor returns; send() then writes
 * whole lines, and readLine() cuts lines out of a buffer that keeps surplus bytes for the next
 * call. close() only shuts the stream down, while the destructor releases the descriptor.
 * exchange() runs that sequence once for a single request and reply.
 */
#include "Ingestion/Sockets/UnixLineSocket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace brimlatch::UnixLineSocket {

namespace {

// A zero timeval means no time limit to the socket options, which is how a timeout of zero or less
// is passed on. Otherwise 1,500,000 microseconds become 1 s and 500,000 µs, the remainder staying
// below one second as the kernel requires.
timeval splitSeconds(std::chrono::microseconds timeout) {
    timeval value{};
    if (timeout <= std::chrono::microseconds::zero()) {
        return value;
    }
    const auto whole = std::chrono::floor<std::chrono::seconds>(timeout);
    value.tv_sec = static_cast<time_t>(whole.count());
    value.tv_usec = static_cast<suseconds_t>((timeout - whole).count());
    return value;
}

/// The folder holding `path`: its last component removed, a trailing
/// separator not counting as one.
std::string folderOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/run/x/a.sock" gives "/run/x"; "/a.sock" gives "/", where cutting at the slash would leave
    // an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Connection::Connection(const std::string& path, std::chrono::microseconds timeout) {
    // Close-on-exec from the start: a helper started meanwhile on another
    // thread must not inherit the socket.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw Failure(Failure::unreachable);
    }
    timeval limit = splitSeconds(timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The same field size on every platform the peers run on.
    if (path.size() + 1 > pathField || path.size() + 1 > sizeof address.sun_path ||
        path.find('\0') != std::string::npos) {
        ::close(fd);
        throw Failure(Failure::unreachable);
    }
    // The extra byte is the terminator: a path of 103 bytes just fills the 104 allowed, and one of
    // 104 has been refused above.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        throw Failure(Failure::unreachable);
    }
    // Stored only on success. A constructor that throws never runs the destructor, so each failure
    // above closes the descriptor itself.
    fd_ = fd;
}

Connection::~Connection() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void Connection::send(std::string_view message) {
    std::string line(message);
    line.push_back('\n');
    std::size_t sent = 0;
    // The kernel may take only part of the line, so the loop goes on from `sent`. An expired time
    // limit also ends in the throw below, and part of the line may have reached the peer by then.
    while (sent < line.size()) {
        // MSG_NOSIGNAL: a peer that has gone answers with an error, not SIGPIPE.
        ssize_t written = ::send(fd_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            throw Failure(Failure::unreachable);
        }
        sent += static_cast<std::size_t>(written);
    }
}

// The buffer has no lock, so only one thread may read at a time.
std::optional<std::string> Connection::readLine() {
    auto feed = buffer_.find('\n');
    if (feed == std::string::npos) {
        std::vector<char> chunk(chunkSize);
        for (;;) {
            // Tested before each receive, so the buffer may pass the limit by up to one chunk, and
            // a line feed found in that last chunk still completes the line.
            if (buffer_.size() > lineLimit) {
                throw Failure(Failure::noReply);
            }
            ssize_t received = ::recv(fd_, chunk.data(), chunk.size(), 0);
            if (received < 0 && errno == EINTR) {
                continue;
            }
            if (received < 0) {
                throw Failure(Failure::noReply);
            }
            if (received == 0) {
                if (buffer_.empty()) {
                    return std::nullopt;
                }
                throw Failure(Failure::noReply);
            }
            // The bytes already buffered hold no line feed, so only the new ones are searched; a
            // long line is not scanned again with every chunk.
            std::size_t searchFrom = buffer_.size();
            buffer_.append(chunk.data(), static_cast<std::size_t>(received));
            feed = buffer_.find('\n', searchFrom);
            if (feed != std::string::npos) {
                break;
            }
        }
    }
    // With "a\nb\nc" buffered this returns "a" and keeps "b\nc". The next call returns "b" without
    // receiving, and the one after must wait for the end of "c".
    std::string line = buffer_.substr(0, feed);
    buffer_.erase(0, feed + 1);
    return line;
}

void Connection::close() {
    std::lock_guard guard(lock_);
    if (!isClosed_) {
        // The shutdown makes a blocked recv() return 0, so the reader gets no line, or noReply if
        // it holds part of one.
        isClosed_ = true;
        ::shutdown(fd_, SHUT_RDWR);
    }
}

std::string exchange(const std::string& path, std::string_view request,
                     std::chrono::microseconds timeout) {
    Connection connection(path, timeout);
    // Declared after `connection` and therefore destroyed before it: the shutdown comes ahead of
    // the descriptor's release, also when send() or readLine() throws.
    struct Closing {
        Connection& connection;
        ~Closing() { connection.close(); }
    } closing{connection};
    connection.send(request);
    auto line = connection.readLine();
    if (!line) {
        throw Failure(Failure::noReply);
    }
    return std::move(*line);
}

bool isOwnSocket(const std::string& path) {
    struct stat socketStatus {};
    struct stat folderStatus {};
    if (path.empty() || ::lstat(path.c_str(), &socketStatus) != 0 ||
        ::lstat(folderOf(path).c_str(), &folderStatus) != 0) {
        return false;
    }
    // lstat() describes a symbolic link itself, so a link fails the type tests below. A folder
    // with mode 0755 passes, while 0770 fails on its group write bit.
    const uid_t user = ::getuid();
    if (!S_ISSOCK(socketStatus.st_mode) || socketStatus.st_uid != user) {
        return false;
    }
    return S_ISDIR(folderStatus.st_mode) && folderStatus.st_uid == user &&
           (folderStatus.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace brimlatch::UnixLineSocket
