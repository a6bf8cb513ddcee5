// One accepted Unix-domain socket: chunked non-blocking reads, blocking writes
// bounded by a send time-out, notice of the peer going away while the
// connection sits idle, and a close that is safe while a read is active.
//
// Every member except the constructor is called on the connection's queue.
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

    /// Owns `fd` from here on. `sendTimeout` (seconds) bounds each stalled send.
    UnixSocketConnection(int fd, std::shared_ptr<SerialQueue> queue, double sendTimeout);
    /// Closes the descriptor if nothing closed it yet.
    ~UnixSocketConnection();
    UnixSocketConnection(const UnixSocketConnection&) = delete;
    UnixSocketConnection& operator=(const UnixSocketConnection&) = delete;

    /// True when every byte was sent; false once closed, when the peer is
    /// gone, or when the send time-out passed. Never raises SIGPIPE.
    bool write(std::string_view bytes);
    /// Calls `onData` with each chunk and `onEnd` once when reading ends: at
    /// end of stream, on a read error, or through close().
    void startReading(std::function<void(std::string_view)> onData, std::function<void()> onEnd);
    /// Calls `onGone` once when the peer closes its socket entirely; a peer
    /// that only shut down its sending side is still there.
    void watchForPeerGone(std::function<void()> onGone);
    void close();

    bool isClosed() const { return isClosed_; }
    int descriptor() const { return fd_; }

  private:
    int fd_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<SerialQueue::Source> readSource_;
    bool isClosed_ = false;
    bool closeAfterReading_ = false;
    std::shared_ptr<SerialQueue::Source> peerWatch_;
};

}  // namespace brimlatch
