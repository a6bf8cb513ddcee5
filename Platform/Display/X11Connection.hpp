// One connection to an X display, with at most one thread of its own that
// reads the display's events. Requests may be sent from the main thread while
// the reader waits: xcb serialises them. The reader is joined, never detached,
// when reading stops or the connection closes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <xcb/xcb.h>

namespace brimlatch {

class X11Connection {
  public:
    /// Runs on the reader thread for every event; it must copy what it needs
    /// and hand work to the main actor.
    using EventHandler = std::function<void(const xcb_generic_event_t& event)>;

    /// A connection to the display named `display` (":0"), or to DISPLAY when
    /// empty; nothing when it cannot be made.
    static std::unique_ptr<X11Connection> open(const std::string& display = {});
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    std::uint32_t root() const { return root_; }
    /// Whether the display has gone (or refused a request fatally).
    bool hasFailed() const;
    /// The atom of a name, interned; XCB_ATOM_NONE when the display has gone.
    std::uint32_t atom(std::string_view name);
    /// Waits until the server has handled every request sent so far.
    void sync();
    /// The error code a checked request met, 0 when it succeeded.
    int errorCode(std::uint32_t sequence);

    /// Starts the reader thread; a second call while it runs does nothing.
    void startReading(EventHandler handler);
    /// Stops and joins the reader thread; events still queued are dropped.
    void stopReading();
    bool isReading() const { return reader_.joinable(); }

  private:
    X11Connection(xcb_connection_t* connection, std::uint32_t root);
    void read();

    xcb_connection_t* connection_;
    std::uint32_t root_;
    EventHandler handler_;
    std::thread reader_;
    /// A window of ours that a stop message is sent to, waking the reader.
    std::uint32_t wakeWindow_ = 0;
    std::uint32_t wakeAtom_ = 0;
    std::atomic<bool> stopping_{false};
};

}  // namespace brimlatch
