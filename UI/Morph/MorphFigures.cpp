/*
 * Computes the morph's opacities, rectangles and sizes from progress alone. The eased fades share
 * one pattern: shift and scale progress so that the wanted stretch becomes 0 to 1, clamp it, then
 * ease it with smoothStep. Positions and sizes use lerp without a clamp, so a progress outside 0
 * to 1 overshoots there while those fades hold their end values.
 */
#include "UI/Morph/MorphFigures.hpp"

#include <algorithm>
#include <cmath>

namespace brimlatch::latch::MorphFigures {

// NaN needs its own case: both comparisons in std::clamp fail for it, so it would come back
// unchanged.
double clamp(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    return std::clamp(x, 0.0, 1.0);
}

double smoothStep(double x) {
    return x * x * (3 - 2 * x);
}

double lerp(double a, double b, double progress) {
    return a + (b - a) * progress;
}

QRectF lerp(const QRectF& from, const QRectF& to, double progress) {
    return {lerp(from.x(), to.x(), progress), lerp(from.y(), to.y(), progress),
            lerp(from.width(), to.width(), progress), lerp(from.height(), to.height(), progress)};
}

double surfaceOpacity(double progress) {
    return smoothStep(clamp(4 * progress));
}

// At 0.55 the inner value is 0.4 / 0.8 = 0.5, which eases to 0.5.
double cardFillOpacity(double progress) {
    // The stretch is the double-precision difference of its ends.
    return 1 - smoothStep(clamp((progress - 0.15) / (0.95 - 0.15)));
}

double outlineOpacity(double progress) {
    return 1 - smoothStep(clamp(2 * (progress - 0.5)));
}

// Derived from the header's curve so that the two opacities add up to 1 throughout the exchange.
double stateChipOpacity(double progress) {
    return 1 - headerStateOpacity(progress);
}

double headerStateOpacity(double progress) {
    return smoothStep(clamp(2 * (progress - 0.35)));
}

double pageOpacityWithoutCard(double progress) {
    return progress;
}

double listOpacity(double progress) {
    return 1 - smoothStep(clamp((progress - 0.1) * 2));
}

QRectF shapeRect(const QRectF& card, const QRectF& bounds, double progress) {
    return lerp(card, bounds, progress);
}

double cornerRadius(double progress) {
    return (1 - progress) * 18;
}

std::optional<QRectF> travellerFrame(const std::optional<QRectF>& from,
                                     const std::optional<QRectF>& to, double progress) {
    if (!from || !to) {
        return std::nullopt;
    }
    return lerp(*from, *to, progress);
}

std::optional<double> sheetHeight(double progress, double list, double page, bool hasPage) {
    // The negated comparisons also turn NaN away. With list 300, page 500 and progress 0.25 the
    // height is 350.
    if (!hasPage || !(list > 0) || !(page > 0)) {
        return std::nullopt;
    }
    return lerp(list, page, progress);
}

}  // namespace brimlatch::latch::MorphFigures
