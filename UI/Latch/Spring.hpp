// A spring as the views describe one (response, damping fraction) and the
// motion it makes toward a target, so that a retarget mid-flight carries on
// from the value and velocity it had.
#pragma once

namespace brimlatch::latch {

struct Spring {
    double response = 0.5;         // seconds: the period of the undamped spring
    double dampingFraction = 1.0;  // 1 settles without overshoot; below 1 overshoots

    /// The same spring for a mass of 1.
    double stiffness() const;
    double damping() const;
    /// How long a move from rest takes to stay within `epsilon` of its
    /// distance from the target.
    double settlingDuration(double epsilon = 0.001) const;

    bool operator==(const Spring&) const = default;
};

/// One leg of spring motion: from a value and velocity at a start time toward
/// a target.
class SpringTrack {
  public:
    SpringTrack() = default;
    SpringTrack(Spring spring, double from, double velocity, double target, double start);

    double value(double time) const;
    double velocity(double time) const;
    double target() const { return target_; }
    /// A new leg toward `target` that begins where this one is at `time`.
    SpringTrack retargeted(double target, double time) const;
    /// Whether value and velocity are within `epsilon` of rest at the target.
    bool isSettled(double time, double epsilon = 0.001) const;

  private:
    Spring spring_;
    double offset_ = 0;  // displacement from the target at the start
    double velocity_ = 0;
    double target_ = 0;
    double start_ = 0;
};

}  // namespace brimlatch::latch
