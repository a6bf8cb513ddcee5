/*
 * Picks the bar's scale by the first rule that applies, so the order of the checks is their
 * priority.
 */
#include "UI/Notch/BarSwell.hpp"

namespace brimlatch::BarSwell {

Target barTarget(bool reduceMotion, PanelPresentation presentation, bool showsAnnouncement,
                 bool isPressed, bool isPointerOnBar, latch::MotionSpeed speed) {
    if (reduceMotion) {
        return {1, 1, std::nullopt};
    }
    const latch::Spring open{0.68 / speed.scale(), 0.64};
    if (presentation != PanelPresentation::collapsed || showsAnnouncement) {
        return {1, 1, open};
    }
    // Tested before the pointer: a pressed bar usually has the pointer on it too, and would
    // otherwise swell to 1.2 instead of giving way.
    if (isPressed) {
        // A press answers at the same pace whatever the motion speed.
        return {0.94, 0.85, latch::Spring{0.216, 1.0}};
    }
    if (isPointerOnBar) {
        return {1.2, 1.2, open};
    }
    return {1, 1, open};
}

}  // namespace brimlatch::BarSwell
