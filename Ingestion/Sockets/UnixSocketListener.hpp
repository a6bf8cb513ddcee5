// A listening Unix-domain stream socket bound to a file path. Accepts on its
// owner's serial queue and hands each accepted descriptor over; when the
// process runs out of descriptors it pauses accepting for a tenth of a second
// at a time instead of spinning, and its owner may pause accepting while it
// has its hands full (the kernel's backlog holds the callers meanwhile).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "Core/Runtime/SerialQueue.hpp"

namespace brimlatch {

class UnixSocketListener : public std::enable_shared_from_this<UnixSocketListener> {
  public:
    /// Takes the accepted descriptor (blocking, close-on-exec) and owns it.
    using AcceptHandler = std::function<void(int fd)>;

    /// The path field both programs agree on, terminator included: a longer
    /// path is refused with ENAMETOOLONG, so the hook helper and the
    /// application always fail on the same paths.
    static constexpr std::size_t pathField = 104;

    /// Only stores the values; nothing touches the system before start().
    UnixSocketListener(std::string path, std::shared_ptr<SerialQueue> queue, int backlog);
    ~UnixSocketListener();
    UnixSocketListener(const UnixSocketListener&) = delete;
    UnixSocketListener& operator=(const UnixSocketListener&) = delete;

    /// Replaces whatever is at the path (a stale socket file included) with a
    /// new listening socket whose file has mode `permissions`, and calls
    /// `onAccept` on the queue for every connection. Throws std::system_error
    /// with the failing call's errno; nothing is left listening then. Not to be
    /// called on the queue.
    void start(mode_t permissions, AcceptHandler onAccept);
    /// Stops listening and removes the socket file. Not to be called on the queue.
    void stop();
    bool isListening() const;

    /// On the queue: accept nothing more until resumeAccepting(); the accept
    /// loop stops after the connection being handed over.
    void pauseAccepting();
    /// On the queue: accept again, the connections already waiting included.
    void resumeAccepting();

    const std::string& path() const { return path_; }

  private:
    void acceptPending(int fd, const AcceptHandler& onAccept);
    void backOff();

    std::string path_;
    std::shared_ptr<SerialQueue> queue_;
    int backlog_;
    std::shared_ptr<SerialQueue::Source> source_;  // on the queue only
    bool isBackingOff_ = false;                    // on the queue only
    bool isPaused_ = false;                        // on the queue only
};

}  // namespace brimlatch
