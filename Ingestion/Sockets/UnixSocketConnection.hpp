// One accepted Unix-domain socket: chunked non-blocking reads, writes that
// never wait on the queue (what does not fit either is dropped or finishes
// in the background under a deadline), notice of the peer going away while
// the connection sits idle, and a close that is safe while a read is active.
//
// Every member except the constructor is called on the connection's queue:
// the queue is shared by every connection of its server, so nothing here may
// block it on one stalled peer.
// End of stream does not close the socket: a peer that shut down its sending
// side (the hook helper, after its envelope) can still be answered.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Core/Runtime/SerialQueue.hpp"

namespace brimlatch {

class UnixSocketConnection : public std::enable_shared_from_this<UnixSocketConnection> {
  public:
    /// Most bytes taken from the socket per readiness event.
    static constexpr std::size_t chunkSize = 65536;

    /// Owns `fd` from here on. The queue is not kept alive by its
    /// connections: once its owners let go it winds down, cancelling what
    /// they still watch and closing them, instead of waiting for them.
    UnixSocketConnection(int fd, std::shared_ptr<SerialQueue> queue);
    /// Closes the descriptor if nothing closed it yet.
    ~UnixSocketConnection();
    UnixSocketConnection(const UnixSocketConnection&) = delete;
    UnixSocketConnection& operator=(const UnixSocketConnection&) = delete;

    /// Sends what fits in the socket's buffer right now, without waiting;
    /// true when every byte went out. For bytes that may be dropped whole or
    /// in part, such as a lease byte a stalled peer has not read the last one
    /// of. False once closed or closing, or when the peer is gone. Never
    /// raises SIGPIPE.
    bool writeWithoutWaiting(std::string_view bytes);
    /// Sends `bytes` as the peer drains them and then closes; the queue goes
    /// on meanwhile. Closes anyway once `deadline` (on the queue's clock) has
    /// passed or the peer is gone. Nothing may be written after.
    void writeThenClose(std::string bytes, Duration deadline);
    /// Calls `onData` with each chunk and `onEnd` once when reading ends: at
    /// end of stream, on a read error, or through close().
    void startReading(std::function<void(std::string_view)> onData, std::function<void()> onEnd);
    /// Calls `onGone` once when the peer closes its socket entirely; a peer
    /// that only shut down its sending side is still there.
    void watchForPeerGone(std::function<void()> onGone);
    void close();

    bool isClosed() const { return isClosed_; }
    /// A write is still finishing before the close.
    bool isClosing() const { return static_cast<bool>(writeWatch_); }
    int descriptor() const { return fd_; }

  private:
    /// Sends more of `unsent_`; closes when it is all out or the peer failed.
    void continueWriting();
    int fd_;
    std::weak_ptr<SerialQueue> queue_;
    std::shared_ptr<SerialQueue::Source> readSource_;
    bool isClosed_ = false;
    bool closeAfterReading_ = false;
    std::shared_ptr<SerialQueue::Source> peerWatch_;
    std::shared_ptr<SerialQueue::Source> writeWatch_;
    std::string unsent_;
};

}  // namespace brimlatch
