/*
 * Works out a halo's timeline once and then answers what it looks like at any plan time. The
 * constructor fixes the springs, their settling times and the moments `out`, `shift` and
 * `lineFrom`; the timeline methods compute from these and the setup without changing anything. The
 * body opens, the light spreads from its anchor, and words and line fade in; from `out` on the
 * chin and light withdraw, and at `shift` the body folds back. Re-planning builds a new plan from
 * an adjusted setup or hold.
 */
#include "UI/Halo/HaloPlan.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace brimlatch::halo {

namespace {

constexpr double searchStep = 0.004;
constexpr double chinDepthFull = 26;
/// Beyond each side of the housing, the opened body reaches this far.
constexpr double reachBeyond = 150;

double ramp(double t, double a, double d) {
    if (d <= 0) {
        return t >= a ? 1 : 0;
    }
    return std::clamp((t - a) / d, 0.0, 1.0);
}

/// The room for the line in the chin: its box less 12-point fades and margins.
double lineRoom(double gap) {
    // The 56 points are 32 of box margins and 24 of fades. HaloFrames places the line with the
    // same room, so the two must agree.
    return gap + 2 * reachBeyond - 56;
}

}  // namespace

// Spring

double HaloPlan::Spring::value(double x) const {
    // Times before the start count as 0, so callers can subtract a start time without a check of
    // their own.
    if (x <= 0) {
        return 0;
    }
    const double omega = 2 * std::numbers::pi / response;
    // Damping of 1 or more takes the critically damped formula below, where `omegaD` would be zero
    // or undefined.
    if (damping < 1) {
        const double omegaD = omega * std::sqrt(1 - damping * damping);
        return 1 - std::exp(-damping * omega * x) *
                       (std::cos(omegaD * x) + (damping * omega / omegaD) * std::sin(omegaD * x));
    }
    return 1 - (1 + omega * x) * std::exp(-omega * x);
}

double HaloPlan::Spring::settle() const {
    constexpr double first = 0.05;
    constexpr double step = 0.005;
    constexpr double limit = 3;
    double x = first;
    for (int i = 1; x < limit; ++i) {
        // A bouncing spring also passes through 1 on its way, so a second look 0.03 seconds later
        // must be within the tolerance too. The search gives up at about 3 seconds.
        if (std::abs(1 - value(x)) <= 0.002 && std::abs(1 - value(x + 0.03)) <= 0.002) {
            return x;
        }
        x = first + i * step;
    }
    return x;
}

// Building

HaloPlan::HaloPlan(Setup setup_, std::optional<double> holdOverride) : setup(std::move(setup_)) {
    // The order matters from here on: `shift` needs `out`, and `lineFrom` needs both `deal` and
    // `out`.
    const double k = this->k();
    deal = setup.reduceMotion ? Spring{0.2, 1.0} : Spring{0.56 * k, 0.86};
    pop = {0.51 * k, 0.62};
    dealSettle = deal.settle();
    popSettle = pop.settle();
    const double hold = holdOverride ? *holdOverride : lineDuration(setup).value_or(1.867 * k);
    // Without a line or override and with k = 1 this is 1.867 + 0.56 = 2.427. Callers that want a
    // given `out` pass it less 0.56·k as the hold.
    out = hold + 0.56 * k;
    // The body must not fold back before the light's right end has withdrawn past the housing.
    shift = setup.reduceMotion
                ? out + 0.17
                : std::max(out + 0.533 * k, drainClearsHousing(setup, out + 0.12 * k, k));
    lineFrom = firstLineTime(setup, deal, out);
}

double HaloPlan::k() const {
    return speedFactor(setup);
}

double HaloPlan::speedFactor(const Setup& setup) {
    // A speed scale of 2 halves the durations multiplied by k; reduced motion ignores the speed.
    return setup.reduceMotion ? 1 : 1 / setup.speed.scale();
}

std::optional<double> HaloPlan::lineDuration(const Setup& setup) {
    if (!setup.line) {
        return std::nullopt;
    }
    const auto& line = *setup.line;
    const auto pageTime = [](int characters) {
        return std::clamp(0.6 + 0.046 * characters, 1.6, 4.2);
    };
    if (setup.reduceMotion && !line.pages.empty()) {
        const double share = line.pages.size() > 1 ? 0.8 : 1;
        double sum = 0;
        for (const int characters : line.pages) {
            sum += pageTime(characters) * share;
        }
        // Pages of 40 and 10 characters count 2.44 and 1.6, times 0.8 together 3.232; with 0.26
        // added and times 4/3 that is about 4.66 seconds.
        return (sum + 0.26) * 4 / 3;
    }
    const double c = 4.0 / 3 * speedFactor(setup);
    const double room = lineRoom(setup.gap);
    if (line.width > room) {
        // The glide covers 60 points per `c`, with 0.96 of rest before it and 0.9 after. An
        // overflow of 60 at k = 1 gives about 3.81 seconds.
        return c * ((line.width - room) / 60 + 0.96 + 0.9);
    }
    const double g = 0.6 + 0.046 * line.characters;
    return g <= 1.6 ? c * 1.86 : c * (std::min(g, 4.2) + 0.26);
}

double HaloPlan::anchorX(const Setup& setup) {
    return setup.pills.empty() ? setup.centreX - (setup.gap / 2 + reachBeyond) / 2
                               : setup.pills.front().midX();
}

double HaloPlan::drainClearsHousing(const Setup& setup, double drainStart, double k) {
    const auto opened =
        HaloOutline::body(setup.centreX, setup.gap / 2 + reachBeyond, setup.barHeight + 5, false);
    const double length = opened.length();
    const double anchor = opened.arcLength(anchorX(setup));
    const double housingEdge = opened.arcLength(setup.centreX - setup.gap / 2) - 1;
    if (housingEdge > anchor && length > anchor) {
        // The share is how far the right end must withdraw to reach the housing's edge. lit()
        // eases the drain with a cube, so the cube root turns the share back into time: a share of
        // 0.125 is reached halfway through.
        const double share = std::clamp((length - housingEdge) / (length - anchor), 0.0, 1.0);
        return drainStart + k * 0.507 * std::cbrt(share);
    }
    return drainStart;
}

double HaloPlan::firstLineTime(const Setup& setup, const Spring& deal, double out) {
    const double k = speedFactor(setup);
    const double d = setup.reduceMotion ? 0.08 : 0.16 * k;
    const double e = 0.1 * k;
    const double first = e + d;
    if (!setup.line || out <= first) {
        return first;
    }
    // The line waits until the chin has dropped to 15/16 of its depth.
    double t = first;
    for (int i = 1; t < out; ++i) {
        // The same product as chinDepth(), which reads `out` and `deal` from the finished plan;
        // keep them in step. If the depth is not reached, the search ends at or just after `out`.
        if (chinDepthFull * deal.value(t - d) * (1 - deal.value(t - out)) >= 24.375) {
            return t;
        }
        t = first + i * searchStep;
    }
    return t;
}

// Re-planning

HaloPlan HaloPlan::shortened(double at, bool urgent) const {
    if (setup.line && !urgent) {
        return *this;
    }
    const double k = this->k();
    // A line gets 0.16·k more, the length of its fade-out. With k = 1 and no line, a request at 1
    // still waits until 1.76, and a plan already ending sooner is left alone.
    const double target = std::max(setup.line ? at + 0.16 * k : at, 1.76 * k);
    if (out > target) {
        return HaloPlan(setup, target - 0.56 * k);
    }
    return *this;
}

HaloPlan HaloPlan::resting(double width, double now) const {
    Setup moved = setup;
    // The bar is centred, so going from 220 to 200 moves its left edge, and the pills with it, 10
    // points right.
    const double shiftBy = (setup.restWidth - width) / 2;
    for (auto& pill : moved.pills) {
        pill.x += shiftBy;
    }
    moved.restWidth = width;
    // Growth starts from the width shown now, even in the middle of an earlier growth, and elapsed
    // −now makes its spring start at t = now. The hold passed on keeps `out` where it was.
    moved.growth = BarGrowth{barWidth(now), -now};
    return HaloPlan(std::move(moved), out - 0.56 * k());
}

// Timeline

double HaloPlan::barWidth(double t) const {
    if (!setup.growth) {
        return setup.restWidth;
    }
    const auto& growth = *setup.growth;
    return growth.from +
           (setup.restWidth - growth.from) * setup.barSpring.value(t + growth.elapsed);
}

double HaloPlan::end() const {
    const double k = this->k();
    // The latest of three endings counts: the marks' pop after the drain, the resting bar's fade
    // and the body's folding. The fade lengths repeat those of restOpacity in HaloFrames.
    const double settled = setup.reduceMotion ? out + 0.333 + 0.213
                                              : std::max(out + 0.12 * k + 0.507 * k + popSettle,
                                                         out + 0.533 * k + 0.267 * k);
    return std::max(settled, shift + dealSettle) + 0.05;
}

std::vector<HaloPlan::Window> HaloPlan::motionWindows() const {
    const double k = this->k();
    const bool reduced = setup.reduceMotion;
    // The first window lasts until the body, light, default word fade and chin are done; the
    // second opens just before the line fades out. If they meet, one window covers the whole plan.
    const double first = std::max({dealSettle, reduced ? 0.373 : 0.133 * k + 0.64 * k,
                                   0.24 * k + 0.267 * k, dealSettle + (reduced ? 0.08 : 0.16 * k)});
    const double second = reduced ? out - 0.01 : out - 0.17 * k;
    if (second > first) {
        return {{0, first}, {second, end()}};
    }
    return {{0, end()}};
}

double HaloPlan::openness(double t) const {
    if (t < shift) {
        return deal.value(t);
    }
    // Multiplying both springs avoids a jump when folding starts before the opening has settled.
    return deal.value(t) * (1 - deal.value(t - shift));
}

double HaloPlan::chinDelay() const {
    return setup.reduceMotion ? 0.08 : 0.16 * k();
}

double HaloPlan::chinDepth(double t) const {
    if (!setup.line) {
        return 0;
    }
    return chinDepthFull * deal.value(t - chinDelay()) * (1 - deal.value(t - out));
}

double HaloPlan::halfWidth(double t) const {
    const double rest = setup.restWidth / 2;
    return rest + openness(t) * (setup.gap / 2 + reachBeyond - rest);
}

HaloOutline HaloPlan::outline(double t, bool closed) const {
    const double bottom = setup.barHeight + 5 * openness(t);
    return HaloOutline::body(setup.centreX, halfWidth(t), bottom + chinDepth(t), closed);
}

HaloPlan::Light HaloPlan::lit(double t, const HaloOutline* given) const {
    // A given outline must belong to the same `t`, or the fractions would not fit the drawn shape.
    const HaloOutline own = given ? HaloOutline{} : outline(t, false);
    const HaloOutline& shape = given ? *given : own;
    const double length = shape.length();
    if (length <= 0) {
        return {};
    }
    if (setup.reduceMotion) {
        return {0, 1, ramp(t, 0.08, 0.213) * (1 - ramp(t, out + 0.12, 0.213)), false};
    }
    const double k = this->k();
    const double anchor = shape.arcLength(anchorX(setup));
    const double resting = anchor / length;
    const double drainStart = out + 0.12 * k;
    if (t < drainStart) {
        const double p = ramp(t, 0.133 * k, 0.64 * k);
        // Eases in and out with a cube: p = 0.25 gives 0.0625 and p = 0.5 gives 0.5.
        const double c = p < 0.5 ? 4 * p * p * p : 1 - std::pow(2 - 2 * p, 3) / 2;
        if (c <= 0) {
            return {resting, resting, 0, false};
        }
        // Both ends leave the anchor and arrive together. With an anchor at 150 of 600 and c = 0.5
        // the light runs from 0.125 to 0.625.
        return {(1 - c) * anchor / length, (anchor + (length - anchor) * c) / length, 1, c < 1};
    }
    const double e = std::pow(ramp(t, drainStart, 0.507 * k), 3);
    if (e < 1) {
        return {anchor * e / length, (length - (length - anchor) * e) / length, 1, true};
    }
    return {resting, resting, 0, false};
}

double HaloPlan::labelAlpha(double t, std::optional<double> from) const {
    if (setup.reduceMotion) {
        return ramp(t, from.value_or(0.16), 0.213) * (1 - ramp(t, out, 0.16));
    }
    const double k = this->k();
    return ramp(t, from.value_or(0.24 * k), 0.267 * k) * (1 - ramp(t, out, 0.12 * k));
}

double HaloPlan::wordsRoom(double left, double right) const {
    const double start = setup.reduceMotion ? 0.16 : 0.24 * k();
    if (out <= start) {
        return start;
    }
    // The longer word must fit between the housing and the 16-point margin at the body's edge, or
    // it would reach under the housing.
    const double need = std::max(left, right) + setup.gap / 2 + 16;
    double t = start;
    for (int i = 1; t < out; ++i) {
        if (halfWidth(t) >= need) {
            return t;
        }
        t = start + i * searchStep;
    }
    return t;
}

double HaloPlan::pillOpening(double t) const {
    if (setup.reduceMotion) {
        return 0;
    }
    const double k = this->k();
    const double drained = out + 0.12 * k + 0.507 * k;
    if (t < drained) {
        return 0;
    }
    // The marks appear at 0.35 of their size once the light has drained, then spring to full size,
    // passing it briefly because the spring is underdamped.
    return 0.35 + 0.65 * pop.value(t - drained);
}

double HaloPlan::lineAlpha(double t) const {
    if (!setup.line) {
        return 0;
    }
    const double k = this->k();
    // The fade-out ends exactly at `out`, when the chin starts to rise.
    return ramp(t, lineFrom, 0.2 * k) * (1 - ramp(t, out - 0.16 * k, 0.16 * k));
}

std::vector<double> HaloPlan::glideTurns() const {
    if (!setup.line || setup.reduceMotion || setup.line->width <= lineRoom(setup.gap)) {
        return {};
    }
    const double c = 4.0 / 3 * k();
    const double overflow = setup.line->width - lineRoom(setup.gap);
    // Must match the glide in HaloFrames. An overflow of 90 at k = 1 turns at 1.28 and 3.28
    // seconds.
    return {0.96 * c, 0.96 * c + overflow / 60 * c};
}

// Reach

std::vector<Size> HaloPlan::reachSizes(double gap, double barHeight, HaloReach reach) {
    std::vector<Size> sizes;
    const double width = gap + 2 * reachBeyond;
    if (reach.contains(HaloReach::bar)) {
        sizes.push_back({width, barHeight + 5});
    }
    if (reach.contains(HaloReach::chin)) {
        // Sizes are those of the opened body, not of a moment in the animation. The chin's
        // includes the bar: a gap of 200 and a bar height of 32 give 500 × 37 and 500 × 63.
        sizes.push_back({width, barHeight + 5 + chinDepthFull});
    }
    return sizes;
}

std::vector<Rect> HaloPlan::reachRects(HaloReach reach) const {
    std::vector<Rect> rects;
    for (const auto size : reachSizes(setup.gap, setup.barHeight, reach)) {
        rects.push_back({setup.centreX - size.width / 2, 0, size.width, size.height});
    }
    return rects;
}

}  // namespace brimlatch::halo
