// Full-screen windows as an EWMH window manager reports them: the windows of
// the root's _NET_CLIENT_LIST_STACKING whose _NET_WM_STATE holds
// _NET_WM_STATE_FULLSCREEN, that are of the normal type (or of none) and
// shown. Changes of the root's _NET_ACTIVE_WINDOW, _NET_CURRENT_DESKTOP and
// stacking list call for a new reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Desktop/FullScreenWindows.hpp"

namespace brimlatch {

class X11Connection;

class X11FullScreenWindows : public FullScreenWindows {
  public:
    /// Windows read from the stacking list at most; a longer list is cut.
    static constexpr std::uint32_t windowLimit = 4096;
    /// Atoms read from one window's state or type at most.
    static constexpr std::uint32_t atomLimit = 64;

    static std::unique_ptr<X11FullScreenWindows> connect(const std::string& display);
    ~X11FullScreenWindows() override;

    std::vector<ServerRect> windows() override;
    void startWatching(std::function<void()> onChange) override;
    void stopWatching() override;

  private:
    struct Atoms {
        std::uint32_t stacking = 0, state = 0, fullScreen = 0, hidden = 0, type = 0, normal = 0,
                      active = 0, desktop = 0;
    };
    explicit X11FullScreenWindows(std::unique_ptr<X11Connection> connection);

    std::unique_ptr<X11Connection> connection_;
    Atoms atoms_;
    std::function<void()> onChange_;
    WeakSelf<X11FullScreenWindows> self_{this};
};

}  // namespace brimlatch
