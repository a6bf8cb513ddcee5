// The screens of an X display: one per RandR monitor (RandR 1.5) of every X
// screen of the display, named and identified by the connector that drives
// it; the Xinerama heads instead where RandR tells of fewer monitors than
// there are heads. Each has its X screen's EWMH work area (_NET_WORKAREA of
// the current desktop) as its visible part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Display/ScreenList.hpp"

namespace brimlatch {

class X11Connection;

class X11ScreenList : public ScreenList {
  public:
    /// Monitors read at most; a longer list is cut.
    static constexpr std::uint32_t monitorLimit = 64;
    /// Bytes of a monitor's EDID read at most (a base block and 255 extensions).
    static constexpr std::uint32_t edidLimit = 32768;
    /// Bytes of a monitor's or connector's name kept at most.
    static constexpr std::size_t nameLimit = 256;

    /// The screens of the display named `display`, or nothing when no
    /// connection to it can be made.
    static std::unique_ptr<X11ScreenList> connect(const std::string& display);
    ~X11ScreenList() override;

    std::vector<ScreenDescription> screens() override;

  private:
    explicit X11ScreenList(std::unique_ptr<X11Connection> connection);
    /// The work area of the current desktop of the X screen whose root is
    /// `root`; nothing when none is published.
    std::optional<ServerRect> workArea(std::uint32_t root);
    /// The monitors of one X screen, none of them primary unless
    /// `isDefault`.
    std::vector<ScreenDescription> monitors(std::uint32_t root, int number, bool isDefault);
    /// The Xinerama heads, when Xinerama is active.
    std::vector<ScreenDescription> heads();

    std::unique_ptr<X11Connection> connection_;
    bool hasMonitors_ = false;
};

}  // namespace brimlatch
