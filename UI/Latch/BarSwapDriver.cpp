/*
 * Turns a yes/no `present` into a progress value from which opacity, scale and blur are derived.
 * `setPresent` picks the motion and opens a leg; `advance` then carries it from waiting to
 * springing, or through a timed fade, until it rests. The inner clock calls `advance` on each tick
 * and is stopped when a leg comes to rest. Legs are dated in `now_`, which keeps its value while
 * the clock is stopped, so all times lie on one growing timeline.
 */
#include "UI/Latch/BarSwapDriver.hpp"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>

#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Latch/MotionSpeed.hpp"

namespace brimlatch::latch {
namespace {

double eased(const NotchMotion::Timing& timing, double fraction) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(timing.curve[0], timing.curve[1]),
                                QPointF(timing.curve[2], timing.curve[3]), QPointF(1, 1));
    return curve.valueForProgress(std::clamp(fraction, 0.0, 1.0));
}

/// Close enough to rest that nothing visible is left to move.
constexpr double restTolerance = 1e-3;

}  // namespace

// Runs until stopped, since a duration of -1 has no end.
class BarSwapDriver::Clock : public QAbstractAnimation {
  public:
    explicit Clock(BarSwapDriver* driver) : QAbstractAnimation(driver), driver_(driver) {}
    int duration() const override { return -1; }
    // Driver time at the clock's last start; the animation's own time begins again at 0 on each
    // start.
    double base_ = 0;

  protected:
    void updateCurrentTime(int currentTime) override {
        driver_->advance(base_ + currentTime / 1000.0);
    }

  private:
    BarSwapDriver* driver_;
};

BarSwapDriver::BarSwapDriver(QObject* parent) : QObject(parent), clock_(new Clock(this)) {}

BarSwapDriver::~BarSwapDriver() = default;

double BarSwapDriver::opacity() const {
    return std::clamp(progress_, 0.0, 1.0);
}

double BarSwapDriver::scale() const {
    return motion_.scaleFrom + (1 - motion_.scaleFrom) * progress_;
}

double BarSwapDriver::blur() const {
    return std::max(0.0, motion_.blurRadius * (1 - progress_));
}

void BarSwapDriver::setPresent(bool present) {
    if (placed_ && present == present_) {
        return;
    }
    present_ = present;
    motion_ = NotchMotion::barSwap(MotionSpeed::current(UserDefaults::standard()), reduceMotion_);
    // The first call places the content without a move, even when `present` is false.
    if (!placed_) {
        placed_ = true;
        mounted_ = present;
        progress_ = present ? 1 : 0;
        Q_EMIT presentChanged();
        Q_EMIT changed();
        return;
    }
    legStart_ = now_;
    // Starting from the current progress lets a reversal midway continue without a jump.
    legFrom_ = progress_;
    if (present) {
        mounted_ = true;
        leg_ = Leg::waiting;
        legTo_ = 1;
        timing_ = motion_.insertionFade;
    } else {
        leg_ = Leg::timed;
        legTo_ = 0;
        timing_ = motion_.removal;
    }
    Q_EMIT presentChanged();
    Q_EMIT changed();
    startClock();
}

void BarSwapDriver::advance(double seconds) {
    now_ = seconds;
    const double elapsed = now_ - legStart_;
    switch (leg_) {
        case Leg::resting:
            return;
        case Leg::waiting:
            if (elapsed < motion_.insertionDelay) {
                return;
            }
            // Moves on by the delay itself, not to the current time, so a late tick loses nothing:
            // with a delay of 0.1 s and a tick at 0.13 s, the next leg is already 0.03 s old.
            legStart_ += motion_.insertionDelay;
            if (motion_.pureFade) {
                leg_ = Leg::timed;
            } else {
                leg_ = Leg::springing;
                track_ = SpringTrack(motion_.insertionSpring, legFrom_, 0, 1, legStart_);
            }
            advance(seconds);
            return;
        case Leg::springing:
            setProgress(track_.value(now_));
            if (track_.isSettled(now_, restTolerance)) {
                leg_ = Leg::resting;
                setProgress(1);
                stopClock();
            }
            return;
        case Leg::timed: {
            // A zero duration ends on its first tick instead of dividing by zero.
            const double fraction = timing_.duration > 0 ? elapsed / timing_.duration : 1;
            setProgress(legFrom_ + (legTo_ - legFrom_) * eased(timing_, fraction));
            if (fraction >= 1) {
                leg_ = Leg::resting;
                stopClock();
                // A pure fade inwards ends here too, but only a finished removal unmounts the
                // content.
                if (!present_ && mounted_) {
                    mounted_ = false;
                    Q_EMIT changed();
                }
            }
            return;
        }
    }
}

void BarSwapDriver::setProgress(double progress) {
    if (progress != progress_) {
        progress_ = progress;
        Q_EMIT changed();
    }
}

void BarSwapDriver::startClock() {
    if (clock_->state() != QAbstractAnimation::Running) {
        // Set before the start, so the first tick already continues from `now_`.
        clock_->base_ = now_;
        clock_->start();
    }
}

void BarSwapDriver::stopClock() {
    clock_->stop();
}

}  // namespace brimlatch::latch
