/*
 * Turns an attached screen's frames and insets into the sizes its collapsed bar needs. A screen is
 * first reduced to its top edge; the bar height then comes from its own housing, its menu bar,
 * another screen's housing or a fixed fallback, in that order.
 */
#include "Windows/Geometry/NotchGeometry.hpp"

#include <algorithm>

namespace brimlatch {
namespace {

double measureWing() {
    // Four sample marks, each with a count of 1: a 5-point gap and a
    // 29-point count (36 once a count reaches two digits).
    constexpr int sampleCounts[] = {1, 1, 1, 1};
    double width = 121;
    for (int count : sampleCounts) {
        width += 5 + (count < 10 ? 29 : 36);
    }
    return width;
}

}  // namespace

double NotchGeometry::haloGap(double collapsedWidth) const {
    return hasRealNotch ? centerGapWidth : std::max(centerGapWidth, collapsedWidth);
}

double NotchGeometry::wing() {
    // Measured at the first call and kept, so later geometries share one width.
    static const double width = measureWing();
    return width;
}

ScreenTopEdge NotchGeometry::topEdge(const AttachedScreen& screen) {
    ScreenTopEdge edge;
    // With y growing upwards, the two tops differ by what the menu bar takes: 1080 - 1055 gives
    // 25.
    edge.menuBarHeight = screen.frame.maxY() - screen.visibleFrame.maxY();
    // Both side areas are needed, because the gap is what they leave of the frame's width: 1500 -
    // 650 - 650 gives 200.
    if (screen.safeAreaTopInset > 0 && screen.auxiliaryTopLeftArea &&
        screen.auxiliaryTopRightArea) {
        edge.notch = ScreenTopEdge::Notch{screen.safeAreaTopInset,
                                          screen.frame.width - screen.auxiliaryTopLeftArea->width -
                                              screen.auxiliaryTopRightArea->width};
    }
    return edge;
}

NotchGeometry NotchGeometry::forScreen(const AttachedScreen& screen,
                                       const std::vector<AttachedScreen>& screens) {
    NotchGeometry geometry;
    geometry.wingWidth = wing();
    geometry.screenVisibleHeight = screen.visibleFrame.height;
    const ScreenTopEdge edge = topEdge(screen);
    if (edge.notch) {
        geometry.hasRealNotch = true;
        geometry.centerGapWidth = edge.notch->gapWidth;
        geometry.barHeight = edge.notch->height;
        return geometry;
    }
    geometry.centerGapWidth = standInGapWidth;
    if (edge.menuBarHeight > 0) {
        geometry.barHeight = edge.menuBarHeight;
        return geometry;
    }
    geometry.barHeight = fallbackBarHeight;
    // The first housing in list order wins; without one the fallback stays.
    for (const AttachedScreen& other : screens) {
        if (const auto notch = topEdge(other).notch) {
            geometry.barHeight = notch->height;
            break;
        }
    }
    return geometry;
}

}  // namespace brimlatch
