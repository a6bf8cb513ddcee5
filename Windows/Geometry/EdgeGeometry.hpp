// Where an edge strip and its panel sit on a screen: the strip slides along
// the screen's visible band on one side, and the panel opens beside it with
// its top level with the strip's.
#pragma once

#include <optional>

#include "Windows/Geometry/Rect.hpp"
#include "Windows/Geometry/ScreenSide.hpp"

namespace brimlatch {

struct EdgeGeometry {
    /// The panel window's width: a fixed column over the band.
    static constexpr double windowWidth = 420;
    /// The open panel's width.
    static constexpr double panelWidth = 380;

    ScreenSide side = ScreenSide::right;
    /// The vertical band the strip may use: the screen's visible frame.
    Rect band;
    /// Where the strip's centre sits in the band: 0 at the top, 1 at the
    /// bottom; clamped to that range when used.
    double position = 0.5;
    /// The screen's full frame, which the window never leaves.
    std::optional<Rect> screen;

    /// The window's frame: the column over the band with 40 points of room
    /// above and below, kept on the screen.
    Rect windowFrame() const;
    /// The y of the centre of a strip `height` tall, kept 8 points inside both
    /// ends of the band; the band's middle when the strip cannot fit.
    double stripCentreY(double height) const;
    /// The open panel beside a strip `stripHeight` tall: at most the band's
    /// height, its top level with the strip's top, kept within the band.
    Rect panelRect(double height, double stripHeight) const;

    friend bool operator==(const EdgeGeometry&, const EdgeGeometry&) = default;
};

}  // namespace brimlatch
