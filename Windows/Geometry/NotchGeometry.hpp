// The measurements of a screen's collapsed bar and panel: the dark centre over
// the camera housing (or a stand-in width), the bar's height and the wings.
#pragma once

#include <optional>
#include <vector>

#include "Windows/Geometry/AttachedScreen.hpp"

namespace brimlatch {

/// A screen's top edge: its menu bar and its camera housing, if any.
struct ScreenTopEdge {
    struct Notch {
        double height = 0;    // the top safe-area inset
        double gapWidth = 0;  // the housing between the two usable top areas
        friend bool operator==(const Notch&, const Notch&) = default;
    };
    /// 0 when the menu bar is hidden.
    double menuBarHeight = 0;
    std::optional<Notch> notch;

    friend bool operator==(const ScreenTopEdge&, const ScreenTopEdge&) = default;
};

struct NotchGeometry {
    /// The centre's width on a screen without a housing.
    static constexpr double standInGapWidth = 56;
    /// The bar's height when neither a menu bar nor a housing tells one.
    static constexpr double fallbackBarHeight = 32;

    bool hasRealNotch = false;
    double centerGapWidth = 0;
    double barHeight = 0;
    double wingWidth = 0;
    double screenVisibleHeight = 0;

    /// Each wing's width, the same on every screen: room for four marks with
    /// counts below ten beside a 121-point base (257 points).
    static double wing();

    /// The gap the bar's halo goes around: the housing where there is one;
    /// on a screen without, the collapsed bar itself when it is wider than
    /// the stand-in gap, so that the bar's ends stay inside the light.
    double haloGap(double collapsedWidth) const;

    static ScreenTopEdge topEdge(const AttachedScreen& screen);
    /// Measures `screen`. A screen without a housing and with its menu bar
    /// hidden borrows the housing height of the first screen in `screens`
    /// that has one, so its bar matches the built-in screen's.
    static NotchGeometry forScreen(const AttachedScreen& screen,
                                   const std::vector<AttachedScreen>& screens);

    friend bool operator==(const NotchGeometry&, const NotchGeometry&) = default;
};

}  // namespace brimlatch
