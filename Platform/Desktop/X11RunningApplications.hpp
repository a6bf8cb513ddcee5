// The running applications of an X11 display: the processes owning the
// windows a window manager lists in the root window's _NET_CLIENT_LIST, in
// that list's order, one per process. A window's WM_CLASS class is its
// application's bundle identifier, its _NET_WM_NAME (else WM_NAME) the
// localised name, and the root's _NET_ACTIVE_WINDOW names the frontmost one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Desktop/RunningApplications.hpp"

struct xcb_connection_t;

namespace brimlatch {

class X11RunningApplications : public RunningApplications {
  public:
    /// Windows read from one client list, at most; a longer list is cut.
    static constexpr std::uint32_t windowLimit = 4096;
    /// Bytes of a window's class or name read, at most.
    static constexpr std::uint32_t textLimit = 4096;

    /// A reader of the display named `display` (":0"), or nothing when no
    /// connection to it can be made.
    static std::shared_ptr<X11RunningApplications> connect(const std::string& display);
    ~X11RunningApplications() override;
    X11RunningApplications(const X11RunningApplications&) = delete;
    X11RunningApplications& operator=(const X11RunningApplications&) = delete;

    /// Empty when the display has gone or lists no windows.
    std::vector<RunningApplication> list() override;
    std::optional<RunningApplication> frontmost() override;

  private:
    struct Atoms {
        std::uint32_t clientList = 0;
        std::uint32_t activeWindow = 0;
        std::uint32_t processID = 0;
        std::uint32_t name = 0;
        std::uint32_t utf8String = 0;
    };

    X11RunningApplications(xcb_connection_t* connection, std::uint32_t root);
    /// The windows a root property of type WINDOW names.
    std::vector<std::uint32_t> windows(std::uint32_t property, std::uint32_t limit);
    /// The applications of `windows`, in order; a window without a process
    /// gives none.
    std::vector<std::optional<RunningApplication>> applications(
        const std::vector<std::uint32_t>& windows);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    Atoms atoms_;
};

}  // namespace brimlatch
