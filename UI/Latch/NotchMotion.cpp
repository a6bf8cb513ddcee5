/*
 * Turns a motion speed and the Reduce Motion flag into springs, delays and cubic curves. The
 * static functions hold the numbers and work in seconds. The const members at the end take a raw
 * step, clamp it through MotionSpeed, call a static function and pass on the part QML asked for.
 * Nothing is stored, so calls may come in any order.
 */
#include "UI/Latch/NotchMotion.hpp"

#include <cmath>

namespace brimlatch::latch {
namespace {

constexpr NotchMotion::Timing easeOut(double duration, double delay = 0) {
    return {duration, delay, {0, 0, 0.58, 1}};
}
constexpr NotchMotion::Timing easeIn(double duration) {
    return {duration, 0, {0.42, 0, 1, 1}};
}

int milliseconds(double seconds) {
    // Rounds instead of truncating: a product that lands a hair under a whole number would lose a
    // millisecond in a plain cast.
    return static_cast<int>(std::lround(seconds * 1000));
}

}  // namespace

Spring NotchMotion::spring(SpringKind kind, MotionSpeed speed) {
    switch (kind) {
        case SpringKind::Open:
            return open(speed);
        case SpringKind::Close:
            return close(speed);
        case SpringKind::EdgeOpen:
            return edgeOpen(speed);
        case SpringKind::Reduced:
            return reduced();
    }
    // Reached only by a value outside the enumerators, which gets the open spring.
    return open(speed);
}

std::chrono::milliseconds NotchMotion::settle(MotionSpeed speed) {
    return std::chrono::milliseconds(std::lround(speed.scaled(0.8) * 1000));
}

NotchMotion::Timing NotchMotion::reveal(bool shown, bool reduceMotion, MotionSpeed speed) {
    if (reduceMotion) {
        // The speed plays no part here: showing ends 0.25 s after it starts at every step.
        return shown ? easeOut(0.2, 0.05) : easeIn(0.12);
    }
    if (shown) {
        return {speed.scaled(0.4), speed.scaled(0.15), {0.25, 0.1, 0.25, 1.0}};
    }
    return {speed.scaled(0.2), 0, {0.25, 0.1, 0.35, 1.0}};
}

NotchMotion::BarSwap NotchMotion::barSwap(MotionSpeed speed, bool reduceMotion) {
    if (reduceMotion) {
        return {true, easeIn(0.1), 0.12, easeOut(0.22), open(MotionSpeed{}), 0, 1};
    }
    return {false, easeOut(speed.scaled(0.15)), speed.scaled(0.135), easeOut(0), open(speed), 6,
            0.6};
}

double NotchMotion::springResponse(SpringKind kind, int step) const {
    return spring(kind, MotionSpeed::clamped(step)).response;
}

double NotchMotion::springDamping(SpringKind kind) const {
    // The damping fractions are constants in each spring, so the default speed serves.
    return spring(kind, MotionSpeed{}).dampingFraction;
}

int NotchMotion::settleMilliseconds(int step) const {
    return static_cast<int>(settle(MotionSpeed::clamped(step)).count());
}

int NotchMotion::revealDuration(bool shown, bool reduceMotion, int step) const {
    return milliseconds(reveal(shown, reduceMotion, MotionSpeed::clamped(step)).duration);
}

int NotchMotion::revealDelay(bool shown, bool reduceMotion, int step) const {
    return milliseconds(reveal(shown, reduceMotion, MotionSpeed::clamped(step)).delay);
}

QVariantList NotchMotion::revealCurve(bool shown, bool reduceMotion) const {
    const Timing timing = reveal(shown, reduceMotion, MotionSpeed{});
    // The closing 1.0, 1.0 is the curve's end point, which QML's list form expects after the two
    // control points.
    return {timing.curve[0], timing.curve[1], timing.curve[2], timing.curve[3], 1.0, 1.0};
}

}  // namespace brimlatch::latch
