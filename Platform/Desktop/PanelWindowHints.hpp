// What the desktop must know of a notch panel's native window: it floats
// above other windows on every desktop, stays off the taskbar and pager, takes
// the keyboard focus only while text is typed into it, and takes clicks only
// inside the rectangles it shows, so that the rest of it passes clicks to the
// windows below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Display/ScreenDescription.hpp"

namespace brimlatch {

class PanelWindowHints {
  public:
    enum class WindowType { dock, notification };

    virtual ~PanelWindowHints() = default;
    /// Marks `window` as a panel of the given type; works before and after
    /// the window is shown. The window starts without taking focus.
    virtual void makePanel(std::uint32_t window, WindowType type) = 0;
    /// Lets the window take the keyboard focus (while text is typed into it)
    /// or keeps it from ever taking it on a click.
    virtual void setTakesFocus(std::uint32_t window, bool takesFocus) = 0;
    /// Clicks reach the window only inside these rectangles, in the window's
    /// own pixel coordinates; an empty list passes every click through. Set
    /// again once the window is shown: a window manager may have framed it.
    virtual void setInputRegion(std::uint32_t window, const std::vector<ServerRect>& rects) = 0;
    /// The whole window takes clicks again.
    virtual void clearInputRegion(std::uint32_t window) = 0;

    /// The window the desktop of `window` names as its active one; nothing
    /// when it names none (or the desktop cannot say).
    virtual std::optional<std::uint32_t> activeWindow(std::uint32_t /*window*/) {
        return std::nullopt;
    }
    /// Asks the window manager to activate `window` on the user's behalf,
    /// as a pager does; a window that has gone is left alone.
    virtual void activate(std::uint32_t /*window*/) {}

    /// The hints of the display named by DISPLAY, else a stand-in that does
    /// nothing (there is no window to hint).
    static std::unique_ptr<PanelWindowHints> system();
};

class NoPanelWindowHints : public PanelWindowHints {
  public:
    void makePanel(std::uint32_t, WindowType) override {}
    void setTakesFocus(std::uint32_t, bool) override {}
    void setInputRegion(std::uint32_t, const std::vector<ServerRect>&) override {}
    void clearInputRegion(std::uint32_t) override {}
};

}  // namespace brimlatch
