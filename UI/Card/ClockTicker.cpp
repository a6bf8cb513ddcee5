#include "UI/Card/ClockTicker.hpp"

#include <vector>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

ClockTicker& ClockTicker::shared() {
    static ClockTicker ticker;
    return ticker;
}

void ClockTicker::add(Clock& clock) {
    clocks_.insert(&clock);
}

void ClockTicker::remove(Clock& clock) {
    clocks_.erase(&clock);
    if (clocks_.empty()) {
        timer_.cancel();
    }
}

void ClockTicker::startIfNeeded() {
    if (!clocks_.empty() && !timer_.isActive()) {
        arm();
    }
}

MainActor& ClockTicker::actor() const {
    return actor_ ? *actor_ : MainActor::current();
}

ClockTicker::WallTime ClockTicker::now() const {
    return actor().wallNow();
}

void ClockTicker::arm() {
    // Re-armed for the next whole wall-clock second on every firing, so the
    // seconds never drift away from the wall clock's.
    using namespace std::chrono;
    const auto sinceEpoch = actor().wallNow().time_since_epoch();
    const auto intoSecond = sinceEpoch - duration_cast<seconds>(sinceEpoch);
    const auto delay = duration_cast<Duration>(seconds(1) - intoSecond);
    timer_ = actor().after(delay, [this] { fire(); });
}

void ClockTicker::fire() {
    const WallTime moment = now();
    // A clock may leave while the others tick.
    const std::vector<Clock*> ticking(clocks_.begin(), clocks_.end());
    for (Clock* clock : ticking) {
        if (clocks_.contains(clock)) {
            clock->tick(moment);
        }
    }
    if (!clocks_.empty()) {
        arm();
    }
}

}  // namespace brimlatch
