#include "UI/Card/MinuteClock.hpp"

#include <QPointer>

#include <chrono>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::card {

MinuteClock::MinuteClock(QObject* parent) : QObject(parent) {
    arm();
}

void MinuteClock::setRunning(bool running) {
    if (running == running_) {
        return;
    }
    running_ = running;
    if (running_) {
        arm();
    } else {
        timer_.cancel();
    }
    Q_EMIT runningChanged();
}

void MinuteClock::arm() {
    // Armed afresh for the next whole minute at each tick, so the ticks stay
    // on the wall clock's minutes however long a tick was late.
    using namespace std::chrono;
    MainActor& actor = MainActor::current();
    const auto sinceEpoch = actor.wallNow().time_since_epoch();
    const auto intoMinute = sinceEpoch - duration_cast<minutes>(sinceEpoch);
    const auto delay = duration_cast<Duration>(minutes(1) - intoMinute);
    timer_ = actor.after(delay, [this] {
        // A view may let its clock go in answer to the tick.
        QPointer<MinuteClock> self(this);
        Q_EMIT ticked();
        if (self && running_) {
            arm();
        }
    });
}

}  // namespace brimlatch::card
