/*
 * Binds a socket file, watches it through a read source on the serial queue and hands each
 * accepted descriptor to the owner's handler. start() and stop() wait for the queue with sync(),
 * which is why they must be called from elsewhere; the accept loop, pausing and backing off run on
 * it. Pausing and backing off are separate reasons to suspend the same source, each with its own
 * flag, and whatever ends one must resume the source exactly once for it.
 */
#include "Ingestion/Sockets/UnixSocketListener.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {
// A code of 0 becomes EIO, so the exception never reports success as its error.
[[noreturn]] void throwErrno(int code, const char* what) {
    throw std::system_error(code ? code : EIO, std::generic_category(), what);
}
}  // namespace

UnixSocketListener::UnixSocketListener(std::string path, std::shared_ptr<SerialQueue> queue,
                                       int backlog)
    : path_(std::move(path)), queue_(std::move(queue)), backlog_(backlog) {}

UnixSocketListener::~UnixSocketListener() {
    // An owner that forgot stop() must not leave the descriptor watched.
    queue_->sync([this] {
        if (source_) {
            // Each flag stands for one suspend() call, so with both set the source needs two
            // resumes.
            if (isBackingOff_) {
                isBackingOff_ = false;
                source_->resume();
            }
            if (isPaused_) {
                isPaused_ = false;
                source_->resume();
            }
            source_->cancel();
            source_.reset();
        }
    });
}

void UnixSocketListener::start(mode_t permissions, AcceptHandler onAccept) {
    // Also unlinks the path; bind() would fail with EADDRINUSE on a leftover file.
    stop();

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throwErrno(errno, "socket");
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() + 1 > pathField) {
        ::close(fd);
        throwErrno(ENAMETOOLONG, "bind");
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);

    const auto fail = [&](const char* what) {
        // Saved first, because close() and unlink() may overwrite errno.
        const int code = errno;
        ::close(fd);
        ::unlink(path_.c_str());
        throwErrno(code, what);
    };
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fail("bind");
    }
    // Done before listen(): until then connecting is refused, so nobody gets in under the mode the
    // file was created with.
    if (::chmod(path_.c_str(), permissions) != 0) {
        fail("chmod");
    }
    if (::listen(fd, backlog_) != 0) {
        fail("listen");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    // The listener holds the source and the source holds this handler, so a strong reference would
    // keep both alive. The listener must be owned by a shared_ptr, or the lock fails and nothing
    // is accepted.
    std::weak_ptr<UnixSocketListener> weakSelf = weak_from_this();
    auto source = queue_->makeReadSource(
        fd,
        [weakSelf, fd, onAccept = std::move(onAccept)] {
            if (auto self = weakSelf.lock()) {
                self->acceptPending(fd, onAccept);
            }
        },
        [fd] { ::close(fd); });
    queue_->sync([&] {
        source_ = source;
        source_->resume();
    });
}

void UnixSocketListener::stop() {
    queue_->sync([this] {
        if (source_) {
            source_->cancel();
            // A suspended source would never be cancelled; it must run again.
            if (isBackingOff_) {
                isBackingOff_ = false;
                source_->resume();
            }
            if (isPaused_) {
                isPaused_ = false;
                source_->resume();
            }
            source_.reset();
        }
    });
    ::unlink(path_.c_str());
}

// True while paused or backing off too, since the source stays set.
bool UnixSocketListener::isListening() const {
    bool listening = false;
    queue_->sync([&] { listening = source_ != nullptr; });
    return listening;
}

void UnixSocketListener::acceptPending(int fd, const AcceptHandler& onAccept) {
    for (;;) {
        const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (accepted < 0) {
            // ECONNABORTED concerns one caller that left before being accepted; those behind it
            // can still be taken.
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            // The waiting connection stays in the backlog and keeps the socket readable, so
            // returning without a pause would bring the handler straight back.
            if (errno == EMFILE || errno == ENFILE) {
                backOff();
            }
            return;  // EAGAIN: the backlog is drained
        }
        onAccept(accepted);
        // The handler may have called pauseAccepting(); suspending the source does not end a loop
        // already running.
        if (isPaused_) {
            return;  // the rest wait in the backlog
        }
    }
}

// Pauses do not nest: two calls in a row suspend once, and a single resumeAccepting() undoes them.
void UnixSocketListener::pauseAccepting() {
    if (!source_ || isPaused_) {
        return;
    }
    isPaused_ = true;
    source_->suspend();
}

void UnixSocketListener::resumeAccepting() {
    if (!source_ || !isPaused_) {
        return;
    }
    isPaused_ = false;
    source_->resume();
}

void UnixSocketListener::backOff() {
    if (!source_ || isBackingOff_) {
        return;
    }
    diagnostic("socket: out of descriptors, pausing accepts on " +
               std::filesystem::path(path_).filename().string());
    isBackingOff_ = true;
    source_->suspend();
    std::weak_ptr<UnixSocketListener> weakSelf = weak_from_this();
    queue_->asyncAfter(std::chrono::milliseconds(100), [weakSelf] {
        auto self = weakSelf.lock();
        // stop() may have cleared the flag and resumed the source within the 100 ms; a second
        // resume would then be one too many.
        if (self && self->isBackingOff_ && self->source_) {
            self->isBackingOff_ = false;
            self->source_->resume();
        }
    });
}

}  // namespace brimlatch
