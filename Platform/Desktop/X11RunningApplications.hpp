// The running applications of an X11 display: the processes owning the
// windows a window manager lists in the root window's _NET_CLIENT_LIST, in
// that list's order, one per process. A window's WM_CLASS class is its
// application's bundle identifier, its _NET_WM_NAME (else WM_NAME) the
// localised name, and the root's _NET_ACTIVE_WINDOW names the frontmost one.
//
// The list is kept from the display's events on a reader thread of its own
// (the root's client list and active window, each listed window's process,
// class and names), so asking for it sends nothing to the display: a hook
// event that checks its terminal's binding costs no round trip.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

class X11Connection;

class X11RunningApplications : public RunningApplications {
  public:
    /// Windows read from one client list, at most; a longer list is cut.
    static constexpr std::uint32_t windowLimit = 4096;
    /// Bytes of a window's class or name read, at most.
    static constexpr std::uint32_t textLimit = 4096;

    /// A reader of the display named `display` (":0"), with the list read
    /// once and then kept; nothing when no connection to it can be made.
    static std::shared_ptr<X11RunningApplications> connect(const std::string& display);
    ~X11RunningApplications() override;
    X11RunningApplications(const X11RunningApplications&) = delete;
    X11RunningApplications& operator=(const X11RunningApplications&) = delete;

    /// Empty when the display has gone or lists no windows. Any thread.
    std::vector<RunningApplication> list() override;
    std::optional<RunningApplication> frontmost() override;

    /// Whether the display has gone.
    bool hasFailed() const;
    /// Bytes sent to the display so far, on any thread: requests, counted
    /// by the X library itself.
    std::uint64_t bytesWritten() const;

  private:
    struct Atoms {
        std::uint32_t clientList = 0;
        std::uint32_t activeWindow = 0;
        std::uint32_t processID = 0;
        std::uint32_t name = 0;
        std::uint32_t utf8String = 0;
    };

    explicit X11RunningApplications(std::unique_ptr<X11Connection> connection);
    /// The windows a root property of type WINDOW names.
    std::vector<std::uint32_t> windows(std::uint32_t property, std::uint32_t limit);
    /// The applications of `windows`, in order; a window without a process
    /// gives none.
    std::vector<std::optional<RunningApplication>> applications(
        const std::vector<std::uint32_t>& windows);
    /// Asks for the property changes of windows not yet watched.
    void watch(const std::vector<std::uint32_t>& windows);

    // On the reader thread (and once in connect(), before it starts): the
    // only writers of the kept state.
    /// A property of `window` changed.
    void propertyChanged(std::uint32_t window, std::uint32_t atom);
    void readClientList();
    void readActiveWindow();
    void readWindow(std::uint32_t window);
    /// Forgets windows neither listed nor active; under `lock_`.
    void forgetUnused();

    std::unique_ptr<X11Connection> connection_;
    Atoms atoms_;
    mutable std::mutex lock_;
    /// The client list, in its order.
    std::vector<std::uint32_t> clients_;
    /// What each listed or active window says of its application.
    std::map<std::uint32_t, std::optional<RunningApplication>> applications_;
    std::uint32_t active_ = 0;
};

}  // namespace brimlatch
