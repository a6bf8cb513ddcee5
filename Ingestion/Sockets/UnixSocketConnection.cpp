#include "Ingestion/Sockets/UnixSocketConnection.hpp"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cmath>
#include <memory>

namespace brimlatch {

UnixSocketConnection::UnixSocketConnection(int fd, std::shared_ptr<SerialQueue> queue,
                                           double sendTimeout)
    : fd_(fd), queue_(std::move(queue)) {
    assert(std::isfinite(sendTimeout) && sendTimeout >= 0);
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(sendTimeout);
    timeout.tv_usec =
        static_cast<suseconds_t>((sendTimeout - std::floor(sendTimeout)) * 1'000'000.0);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

UnixSocketConnection::~UnixSocketConnection() {
    if (!isClosed_) {
        ::close(fd_);
    }
}

bool UnixSocketConnection::write(std::string_view bytes) {
    if (isClosed_ || closeAfterReading_) {
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            return false;  // EAGAIN after the send time-out, EPIPE for a gone peer
        }
    }
    return true;
}

void UnixSocketConnection::startReading(std::function<void(std::string_view)> onData,
                                        std::function<void()> onEnd) {
    if (readSource_ || isClosed_) {
        return;
    }
    auto self = shared_from_this();
    readSource_ = queue_->makeReadSource(
        fd_,
        [self, onData = std::move(onData)] {
            // One buffer per queue thread; `onData` copies what it keeps.
            thread_local std::unique_ptr<char[]> chunk(new char[chunkSize]);
            const ssize_t count = ::recv(self->fd_, chunk.get(), chunkSize, MSG_DONTWAIT);
            if (count > 0) {
                onData(std::string_view(chunk.get(), static_cast<size_t>(count)));
            } else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                if (self->readSource_) {
                    self->readSource_->cancel();
                }
            }
        },
        [self, onEnd = std::move(onEnd)] {
            self->readSource_.reset();
            if (self->closeAfterReading_) {
                self->isClosed_ = true;
                self->closeAfterReading_ = false;
                ::close(self->fd_);
            }
            if (onEnd) {
                onEnd();
            }
        });
    readSource_->resume();
}

void UnixSocketConnection::watchForPeerGone(std::function<void()> onGone) {
    if (peerWatch_ || isClosed_ || closeAfterReading_) {
        return;
    }
    // A private epoll set that reports only hang-ups: a half-closed peer makes
    // the socket readable (end of stream) but only a peer that closed its
    // socket entirely raises EPOLLHUP.
    const int watcher = ::epoll_create1(EPOLL_CLOEXEC);
    if (watcher < 0) {
        return;
    }
    epoll_event interest{};
    interest.events = 0;
    if (::epoll_ctl(watcher, EPOLL_CTL_ADD, fd_, &interest) != 0) {
        ::close(watcher);
        return;
    }
    auto self = shared_from_this();
    peerWatch_ = queue_->makeReadSource(
        watcher,
        [self, watcher, onGone = std::move(onGone)] {
            epoll_event events[4];
            const int count = ::epoll_wait(watcher, events, 4, 0);
            for (int i = 0; i < count; ++i) {
                if (events[i].events & (EPOLLHUP | EPOLLERR)) {
                    if (self->peerWatch_) {
                        self->peerWatch_->cancel();
                        self->peerWatch_.reset();
                        onGone();
                    }
                    return;
                }
            }
        },
        [watcher] { ::close(watcher); });
    peerWatch_->resume();
}

void UnixSocketConnection::close() {
    if (isClosed_ || closeAfterReading_) {
        return;
    }
    if (peerWatch_) {
        peerWatch_->cancel();
        peerWatch_.reset();
    }
    if (readSource_) {
        closeAfterReading_ = true;
        readSource_->cancel();
    } else {
        isClosed_ = true;
        ::close(fd_);
    }
}

}  // namespace brimlatch
