// One attached screen as the platform reports it, as plain values, so that
// placement and geometry are decided without a window system.
#pragma once

#include <optional>
#include <string>

#include "Windows/Geometry/Rect.hpp"

namespace brimlatch {

struct AttachedScreen {
    /// The display's stable identifier (its UUID in canonical form); absent
    /// when the platform cannot tell one.
    std::optional<std::string> displayID;
    std::string localizedName;
    bool isBuiltIn = false;
    Rect frame;
    /// The frame without the menu bar and the Dock.
    Rect visibleFrame;
    /// The top safe-area inset: the camera housing's height, 0 without one.
    double safeAreaTopInset = 0;
    /// The usable areas left and right of a camera housing, when there is one.
    std::optional<Rect> auxiliaryTopLeftArea;
    std::optional<Rect> auxiliaryTopRightArea;

    friend bool operator==(const AttachedScreen&, const AttachedScreen&) = default;
};

}  // namespace brimlatch
