// Panel hints on X11: the EWMH states _NET_WM_STATE_ABOVE, _STICKY,
// _SKIP_TASKBAR and _SKIP_PAGER (on every desktop through _NET_WM_DESKTOP),
// a DOCK or NOTIFICATION window type, the ICCCM input hint for focus, and an
// XShape input region (SK_INPUT) for click-through. The input shape leaves
// drawing alone, unlike a bounding shape or a window mask. A window manager's
// frame around the panel is given the same input region, since some window
// managers (openbox) do not pass an input shape on to their frames.
// Without a compositing manager a translucent window's clear pixels are drawn
// opaque (black), so while no compositor owns the screen's _NET_WM_CM_S<n>
// selection the panel's bounding shape is its region too, and the rest of
// it is not drawn at all. The selection's owner is followed as it changes (a
// compositor started or stopped later), through XFixes selection events read
// on a connection of its own.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Desktop/PanelWindowHints.hpp"

namespace brimlatch {

class X11Connection;

class X11PanelWindowHints : public PanelWindowHints {
  public:
    /// Rectangles of an input region kept at most.
    static constexpr std::size_t rectangleLimit = 256;

    /// Nothing when no connection can be made or the server lacks XShape.
    static std::unique_ptr<X11PanelWindowHints> connect(const std::string& display);
    ~X11PanelWindowHints() override;

    void makePanel(std::uint32_t window, WindowType type) override;
    void setTakesFocus(std::uint32_t window, bool takesFocus) override;
    void setInputRegion(std::uint32_t window, const std::vector<ServerRect>& rects) override;
    void clearInputRegion(std::uint32_t window) override;
    /// The root's _NET_ACTIVE_WINDOW, on the X screen of `window`.
    std::optional<std::uint32_t> activeWindow(std::uint32_t window) override;
    /// A _NET_ACTIVE_WINDOW request with source indication 2 (a pager).
    void activate(std::uint32_t window) override;

    /// Whether a compositing manager draws the screen, as last seen.
    bool isComposited() const { return composited_; }

  private:
    /// A window the window manager put the panel into, and the panel's
    /// offset inside it.
    struct Frame {
        std::uint32_t window = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    /// Frames followed upwards at most; a window manager nests one or two.
    static constexpr int frameDepthLimit = 4;

    X11PanelWindowHints(std::unique_ptr<X11Connection> connection,
                        std::unique_ptr<X11Connection> compositorWatch,
                        const std::string& compositorSelection);
    bool isShown(std::uint32_t window);
    /// The root of the window's X screen; nothing when the window is gone.
    std::optional<std::uint32_t> rootOf(std::uint32_t window);
    /// Asks the server who owns the compositing manager selection now.
    bool askComposited();
    void followCompositor();
    void compositorMayHaveChanged();
    /// Draws the window only inside its region while nothing composites,
    /// wholly otherwise.
    void applyBounding(std::uint32_t window);
    /// The window manager's frames around the window, innermost first.
    std::vector<Frame> frames(std::uint32_t window);

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Connection> compositorWatch_;
    std::uint32_t compositorSelection_ = 0;
    bool composited_ = false;
    /// Each hinted window's region, given again to its bounding shape when
    /// the compositor comes or goes; no entry while the whole window takes
    /// clicks.
    std::map<std::uint32_t, std::vector<ServerRect>> regions_;
    WeakSelf<X11PanelWindowHints> self_{this};
};

}  // namespace brimlatch
