/*
 * Moves one value along a SpringTrack, with one advance() per tick of the animation clock. now_ is
 * the driver's own time and keeps its value across stops; base_ ties each new run of the clock to
 * it. Setters replace track_ with a leg that starts at now_, but only setTarget() starts the
 * clock; settling in advance() or a call to jumpTo() stops it.
 */
#include "UI/Latch/SpringDriver.hpp"

namespace brimlatch::latch {

// Qt's animation timer, which follows the window's frames where there is one.
class SpringDriver::Clock : public QAbstractAnimation {
  public:
    explicit Clock(SpringDriver* driver) : QAbstractAnimation(driver), driver_(driver) {}
    // -1 means no set length, so the clock runs until stop().
    int duration() const override { return -1; }

  protected:
    void updateCurrentTime(int currentTime) override {
        // currentTime is in milliseconds: with base_ at 1.2, a currentTime of 16 gives 1.216 s.
        driver_->advance(base_ + currentTime / 1000.0);
    }

  public:
    double base_ = 0;

  private:
    SpringDriver* driver_;
};

SpringDriver::SpringDriver(QObject* parent) : QObject(parent), clock_(new Clock(this)) {
    track_ = SpringTrack(spring_, 0, 0, 0, 0);
}

SpringDriver::~SpringDriver() = default;

bool SpringDriver::running() const {
    return clock_->state() == QAbstractAnimation::Running;
}

void SpringDriver::setTarget(double target) {
    if (target == track_.target()) {
        return;
    }
    track_ = track_.retargeted(target, now_);
    Q_EMIT targetChanged();
    if (!running()) {
        // The clock counts from zero again: carry on from the driver's time.
        clock_->base_ = now_;
        clock_->start();
        Q_EMIT runningChanged();
    }
}

void SpringDriver::setResponse(double response) {
    // The spring formulas divide by the response, so 0 is refused.
    if (response <= 0 || response == spring_.response) {
        return;
    }
    spring_.response = response;
    // The new leg takes over value, velocity and target, so the change causes no jump.
    track_ = SpringTrack(spring_, value_, velocity_, track_.target(), now_);
    Q_EMIT springChanged();
}

void SpringDriver::setDampingFraction(double fraction) {
    if (fraction < 0 || fraction == spring_.dampingFraction) {
        return;
    }
    spring_.dampingFraction = fraction;
    track_ = SpringTrack(spring_, value_, velocity_, track_.target(), now_);
    Q_EMIT springChanged();
}

void SpringDriver::jumpTo(double value) {
    // Compared before track_ is replaced, since target() reads from it.
    const bool targetMoved = value != track_.target();
    track_ = SpringTrack(spring_, value, 0, value, now_);
    value_ = value;
    velocity_ = 0;
    if (running()) {
        clock_->stop();
        Q_EMIT runningChanged();
    }
    if (targetMoved) {
        Q_EMIT targetChanged();
    }
    Q_EMIT valueChanged();
}

void SpringDriver::advance(double seconds) {
    now_ = seconds;
    value_ = track_.value(now_);
    velocity_ = track_.velocity(now_);
    if (track_.isSettled(now_, 1e-4)) {
        // Drops the remainder, at most 1e-4, so the value ends exactly on the target.
        value_ = track_.target();
        velocity_ = 0;
        if (running()) {
            clock_->stop();
            Q_EMIT runningChanged();
        }
    }
    Q_EMIT valueChanged();
}

}  // namespace brimlatch::latch
