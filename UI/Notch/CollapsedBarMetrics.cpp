/*
 * Pure size and visibility rules for the bar and its list, with limits that hold for extreme
 * inputs.
 */
#include "UI/Notch/CollapsedBarMetrics.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::CollapsedBarMetrics {

// With no character selected the ring stays hidden, even while something works.
bool showsWorkingRing(const std::optional<std::string>& selectedCharacterId, bool anyWorking) {
    return anyWorking && selectedCharacterId &&
           (*selectedCharacterId == "none" || *selectedCharacterId == "usage");
}

double markSize(double barHeight) {
    return std::clamp(barHeight - 6, 13.0, 20.0);
}

double badgeWidth(int waitingCount) {
    return waitingCount <= 9 ? 29 : 36;
}

double openWidth(double wingWidth, double centerGapWidth) {
    return std::max(2 * wingWidth + centerGapWidth, 760.0);
}

// A screen height of 800 gives 640; 600 gives 480, raised to 560; 1000 gives 800, cut to 720. An
// unknown height, 0 or less, takes the upper limit.
double listCeiling(double screenVisibleHeight) {
    if (screenVisibleHeight <= 0) {
        return 720;
    }
    return std::clamp(std::round(0.8 * screenVisibleHeight), 560.0, 720.0);
}

}  // namespace brimlatch::CollapsedBarMetrics
