// The collapsed bar's swell: it grows a little under the pointer and gives
// way when pressed, pivoting on the middle of the screen's top edge, and
// stays still under Reduce Motion, while announcing and while open.
#pragma once

#include <optional>

#include "UI/Attention/PanelPresentation.hpp"
#include "UI/Latch/MotionSpeed.hpp"
#include "UI/Latch/Spring.hpp"

namespace brimlatch::BarSwell {

struct Target {
    double scaleX = 1;
    double scaleY = 1;
    /// Absent: the bar jumps to the scale.
    std::optional<latch::Spring> spring;

    bool operator==(const Target&) const = default;
};

/// Where the bar layer should go for the container's state now.
Target barTarget(bool reduceMotion, PanelPresentation presentation, bool showsAnnouncement,
                 bool isPressed, bool isPointerOnBar, latch::MotionSpeed speed);

}  // namespace brimlatch::BarSwell
