// The screens of an X display from RandR: one per monitor (RandR 1.5), named
// and identified by the connector that drives it, with the EWMH work area
// (_NET_WORKAREA of the current desktop) as each screen's visible part.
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
    /// The work area of the current desktop; nothing when none is published.
    std::optional<ServerRect> workArea();

    std::unique_ptr<X11Connection> connection_;
    bool hasMonitors_ = false;
};

}  // namespace brimlatch
