#include "Ingestion/Sockets/UnixSocketConnection.hpp"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <chrono>

#include <cassert>
#include <cerrno>
#include <cmath>
#include <memory>

namespace brimlatch {

UnixSocketConnection::UnixSocketConnection(int fd, std::shared_ptr<SerialQueue> queue)
    : fd_(fd), queue_(std::move(queue)) {}

UnixSocketConnection::~UnixSocketConnection() {
    if (!isClosed_) {
        ::close(fd_);
    }
}

namespace {
/// Bytes sent at once, or -1 when the peer is gone or failed. Never waits.
ssize_t sendNow(int fd, std::string_view bytes) {
    for (;;) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            return sent;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        if (errno != EINTR) {
            return -1;  // EPIPE or a reset: the peer is gone
        }
    }
}
}  // namespace

bool UnixSocketConnection::writeWithoutWaiting(std::string_view bytes) {
    if (isClosed_ || closeAfterReading_ || writeWatch_) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    return sendNow(fd_, bytes) == static_cast<ssize_t>(bytes.size());
}

void UnixSocketConnection::writeThenClose(std::string bytes, Duration deadline) {
    if (isClosed_ || closeAfterReading_ || writeWatch_) {
        return;
    }
    unsent_ = std::move(bytes);
    const ssize_t sent = unsent_.empty() ? 0 : sendNow(fd_, unsent_);
    if (sent < 0 || static_cast<size_t>(sent) == unsent_.size()) {
        std::string().swap(unsent_);
        close();
        return;
    }
    unsent_.erase(0, static_cast<size_t>(sent));
    // The rest goes as the peer makes room. A private epoll set reports the
    // socket writable (it is level-triggered: readable exactly while the
    // socket can take more), so the queue's own readiness sources serve.
    auto queue = queue_.lock();  // none while the queue winds down
    const int watcher = queue ? ::epoll_create1(EPOLL_CLOEXEC) : -1;
    epoll_event interest{};
    interest.events = EPOLLOUT;
    if (watcher < 0 || ::epoll_ctl(watcher, EPOLL_CTL_ADD, fd_, &interest) != 0) {
        if (watcher >= 0) {
            ::close(watcher);
        }
        std::string().swap(unsent_);
        close();
        return;
    }
    auto self = shared_from_this();
    writeWatch_ = queue->makeReadSource(
        watcher, [self] { self->continueWriting(); },
        [self, watcher] {
            ::close(watcher);
            if (self->writeWatch_) {
                // Cancelled by the queue winding down, not by close(): the
                // rest is dropped rather than waited for.
                self->writeWatch_.reset();
                std::string().swap(self->unsent_);
                self->close();
            }
        });
    writeWatch_->resume();
    std::weak_ptr<UnixSocketConnection> weakSelf = self;
    queue->asyncAfter(deadline, [weakSelf] {
        if (auto connection = weakSelf.lock(); connection && connection->writeWatch_) {
            connection->close();  // the peer stopped reading: drop the rest
        }
    });
}

void UnixSocketConnection::continueWriting() {
    if (!writeWatch_) {
        return;
    }
    const ssize_t sent = sendNow(fd_, unsent_);
    if (sent >= 0 && static_cast<size_t>(sent) < unsent_.size()) {
        unsent_.erase(0, static_cast<size_t>(sent));
        return;
    }
    close();
}

void UnixSocketConnection::startReading(std::function<void(std::string_view)> onData,
                                        std::function<void()> onEnd) {
    auto queue = queue_.lock();
    if (readSource_ || isClosed_ || !queue) {
        return;
    }
    auto self = shared_from_this();
    readSource_ = queue->makeReadSource(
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
    auto queue = queue_.lock();
    if (peerWatch_ || isClosed_ || closeAfterReading_ || writeWatch_ || !queue) {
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
    peerWatch_ = queue->makeReadSource(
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
    if (writeWatch_) {
        writeWatch_->cancel();
        writeWatch_.reset();
        std::string().swap(unsent_);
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
