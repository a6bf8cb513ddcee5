/*
 * Works out the colours, corner radius and motion values of a chip's capsule from the arguments
 * and the latch constants alone, keeping no state.
 */
#include "UI/Card/HeaderChipStyle.hpp"

#include "UI/Latch/NotchMotion.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch::card {

QColor HeaderChipStyle::amber() {
    return latch::Palette::amber();
}

double HeaderChipStyle::capsuleRadius(bool bare) {
    return bare ? 6 : 11;
}

QColor HeaderChipStyle::capsuleFill(bool open, const QColor& tint, double fill, bool bare,
                                    const QColor& raised2) {
    if (open) {
        // QColor compares spec and alpha too: toRgb() evens out the spec, and a half transparent
        // white is still tinted.
        if (tint.toRgb() == QColor(Qt::white)) {
            return raised2;
        }
        QColor tinted = tint;
        // The tint's own alpha counts: 0.5 at a fill of 0.2 gives 0.1.
        tinted.setAlphaF(static_cast<float>(tint.alphaF() * fill));
        return tinted;
    }
    return bare ? QColor(Qt::transparent) : raised2;
}

int HeaderChipStyle::motionDuration(bool opening) {
    const auto& timing = opening ? latch::NotchMotion::chipOpen : latch::NotchMotion::chipClose;
    // Adding 0.5 rounds to the nearest millisecond: 0.2996 s gives 300, not 299.
    return static_cast<int>(timing.duration * 1000 + 0.5);
}

QVariantList HeaderChipStyle::motionCurve(bool opening) {
    const auto& timing = opening ? latch::NotchMotion::chipOpen : latch::NotchMotion::chipClose;
    // QML wants the end point after the two control points, hence the closing 1, 1.
    return {timing.curve[0], timing.curve[1], timing.curve[2], timing.curve[3], 1.0, 1.0};
}

}  // namespace brimlatch::card
