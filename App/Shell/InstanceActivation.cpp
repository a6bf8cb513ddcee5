#include "App/Shell/InstanceActivation.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "Core/Runtime/MainActor.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

namespace {

const std::string request = "open\n";
const std::string opened = "opened\n";
const std::string notOpened = "not opened\n";
constexpr std::size_t lineLimit = 64;
/// A peer that says nothing sensible in this time is let go.
constexpr auto peerPatience = std::chrono::seconds(2);

bool address(const std::filesystem::path& path, sockaddr_un& out) {
    out = {};
    out.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof out.sun_path) {
        return false;
    }
    std::memcpy(out.sun_path, text.c_str(), text.size() + 1);
    return true;
}

/// Whether the process at the other end runs as this user: the folder is
/// private, but a socket reached some other way is no reason to open
/// anything for someone else.
bool isOurUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

bool waitFor(int fd, short events, std::chrono::milliseconds limit) {
    pollfd entry{fd, events, 0};
    int result;
    do {
        result = ::poll(&entry, 1, static_cast<int>(limit.count()));
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

}  // namespace

struct InstanceActivation::Peer {
    std::unique_ptr<QSocketNotifier> notifier;
    TimerHandle patience;
    std::string line;
};

std::filesystem::path InstanceActivation::defaultSocket() {
    return AppPaths::runtimeDirectory() / "instance.sock";
}

InstanceActivation::InstanceActivation(std::function<bool()> open,
                                       const std::filesystem::path& socket)
    : open_(std::move(open)), path_(socket) {
    sockaddr_un where{};
    if (!address(socket, where)) {
        return;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    // A copy that ended without tidying up left its socket; the lock is ours.
    ::unlink(where.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(fd, 4) != 0) {
        ::close(fd);
        return;
    }
    listener_ = fd;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { accept(); });
}

InstanceActivation::~InstanceActivation() {
    while (!peers_.empty()) {
        drop(peers_.begin()->first);
    }
    if (listener_ >= 0) {
        delete notifier_;
        ::close(listener_);
        ::unlink(path_.c_str());
    }
}

void InstanceActivation::accept() {
    while (true) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        if (!isOurUser(fd)) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(peer->notifier.get(), &QSocketNotifier::activated, this, [this, fd] { read(fd); });
        peer->patience = MainActor::current().after(peerPatience, [this, fd] { drop(fd); });
        peers_[fd] = std::move(peer);
    }
}

void InstanceActivation::read(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) {
        return;
    }
    std::string& line = found->second->line;
    char buffer[lineLimit];
    while (true) {
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            line.append(buffer, static_cast<std::size_t>(got));
            if (line.size() > lineLimit) {
                drop(fd);
                return;
            }
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            break;
        }
        // The peer went away before a whole request.
        drop(fd);
        return;
    }
    if (line.find('\n') == std::string::npos) {
        return;
    }
    if (line == request) {
        const std::string& answer = open_ && open_() ? opened : notOpened;
        // A few bytes into a fresh socket's buffer: a refusal means the
        // asking copy is gone, and then nobody waits for the answer.
        [[maybe_unused]] auto sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    drop(fd);
}

void InstanceActivation::drop(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) {
        return;
    }
    auto peer = std::move(found->second);
    peers_.erase(found);
    // Often called from the notifier's own signal.
    peer->notifier->setEnabled(false);
    peer->notifier.release()->deleteLater();
    ::close(fd);
}

InstanceActivation::Answer InstanceActivation::ask(const std::filesystem::path& socket,
                                                   std::chrono::milliseconds limit) {
    sockaddr_un where{};
    if (!address(socket, where)) {
        return Answer::noAnswer;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Answer::noAnswer;
    }
    Answer answer = Answer::noAnswer;
    // The socket's place can come from a file (the data folder's lock):
    // only a copy run by this user is asked.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && isOurUser(fd) &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        std::string reply;
        char buffer[lineLimit];
        while (reply.size() <= lineLimit && reply.find('\n') == std::string::npos &&
               waitFor(fd, POLLIN, limit)) {
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            reply.append(buffer, static_cast<std::size_t>(got));
        }
        if (reply == opened) {
            answer = Answer::opened;
        } else if (reply == notOpened) {
            answer = Answer::notOpened;
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace brimlatch
