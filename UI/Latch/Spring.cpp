/*
 * Evaluates spring motion in closed form, so the position at a given time is computed directly and
 * no step error builds up. SpringTrack stores only how a leg began; value(), velocity() and
 * isSettled() pass the time since then to solve(), and retargeted() samples value and velocity to
 * start the next leg.
 */
#include "UI/Latch/Spring.hpp"

#include <cmath>
#include <numbers>

namespace brimlatch::latch {
namespace {

struct Motion {
    double displacement;
    double velocity;
};

// The damped oscillator x'' = -k x - c x' (mass 1) from x(0) = d, x'(0) = v.
Motion solve(const Spring& spring, double d, double v, double t) {
    // In these terms k is omega squared and c is 2 * zeta * omega; the response must not be 0.
    const double omega = 2 * std::numbers::pi / spring.response;
    const double zeta = spring.dampingFraction;
    if (zeta < 1) {
        const double decay = zeta * omega;
        const double w = omega * std::sqrt(1 - zeta * zeta);
        const double b = (v + decay * d) / w;
        const double e = std::exp(-decay * t);
        const double c = std::cos(w * t), s = std::sin(w * t);
        return {e * (d * c + b * s), e * (v * c - (decay * b + w * d) * s)};
    }
    // Exactly 1 needs its own form: w above and r2 - r1 below would be 0, and both are divisors.
    if (zeta == 1) {
        const double b = v + omega * d;
        const double e = std::exp(-omega * t);
        return {e * (d + b * t), e * (v - omega * b * t)};
    }
    const double root = std::sqrt(zeta * zeta - 1);
    // For zeta 1.25, root is 0.75 and the rates are -0.5 omega and -2 omega; the first, slower one
    // governs the tail.
    const double r1 = -omega * (zeta - root), r2 = -omega * (zeta + root);
    const double c2 = (v - r1 * d) / (r2 - r1);
    const double c1 = d - c2;
    const double e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

}  // namespace

double Spring::stiffness() const {
    return std::pow(2 * std::numbers::pi / response, 2);
}

double Spring::damping() const {
    return 4 * std::numbers::pi * dampingFraction / response;
}

double Spring::settlingDuration(double epsilon) const {
    // The last moment the unit move is farther than epsilon, found on a 1 ms
    // grid over ten response periods.
    double last = 0;
    // There is no early exit, because a spring with damping below 1 can swing out past epsilon
    // again. The default spring gives about 0.735 s.
    for (double t = 0; t <= response * 10; t += 0.001) {
        if (std::abs(solve(*this, 1, 0, t).displacement) > epsilon) {
            last = t;
        }
    }
    return last + 0.001;
}

SpringTrack::SpringTrack(Spring spring, double from, double velocity, double target, double start)
    : spring_(spring),
      offset_(from - target),
      velocity_(velocity),
      target_(target),
      start_(start) {}

double SpringTrack::value(double time) const {
    return target_ + solve(spring_, offset_, velocity_, time - start_).displacement;
}

double SpringTrack::velocity(double time) const {
    return solve(spring_, offset_, velocity_, time - start_).velocity;
}

SpringTrack SpringTrack::retargeted(double target, double time) const {
    // Retargeting a leg from 0 to 100 to a target of 20 as it passes 40 starts the new leg 20
    // above its target, at the same velocity.
    return SpringTrack(spring_, value(time), velocity(time), target, time);
}

bool SpringTrack::isSettled(double time, double epsilon) const {
    const Motion now = solve(spring_, offset_, velocity_, time - start_);
    // Both are tested: an overshooting spring crosses the target at speed and stands still at its
    // turning points.
    return std::abs(now.displacement) <= epsilon && std::abs(now.velocity) <= epsilon;
}

}  // namespace brimlatch::latch
