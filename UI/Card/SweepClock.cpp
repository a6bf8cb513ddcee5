/*
 * Counts the arcs that have joined, runs from the first join() to the last leave(), and emits the
 * angle on each tick.
 */
#include "UI/Card/SweepClock.hpp"

namespace brimlatch {

SweepClock& SweepClock::shared() {
    static SweepClock* clock = new SweepClock;  // lives as long as the process
    return *clock;
}

double SweepClock::angle() const {
    // At 3750 ms the remainder is 750, giving 90 degrees.
    return double(currentTime() % turnMilliseconds) * 360.0 / turnMilliseconds;
}

void SweepClock::join() {
    if (turning_++ == 0) {
        start();
    }
}

void SweepClock::leave() {
    // A surplus leave() is ignored, keeping the count from going negative.
    if (turning_ > 0 && --turning_ == 0) {
        stop();
    }
}

void SweepClock::updateCurrentTime(int) {
    Q_EMIT turned(angle());
}

}  // namespace brimlatch
