/*
 * Keeps an elapsed-time text current with a timer that each tick sets again. A new start or
 * running flag goes through restart, which drops the pending timer first, so two chains of ticks
 * never run side by side.
 */
#include "UI/Conversation/LiveStopwatch.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "Conversation/Prose/ConversationTime.hpp"
#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::conversation {

LiveStopwatch::LiveStopwatch(QObject* parent)
    : QObject(parent), since_(std::numeric_limits<double>::quiet_NaN()) {}

void LiveStopwatch::setSince(double since) {
    // Not a number never equals itself, so two missing starts need their own check.
    if (since == since_ || (std::isnan(since) && std::isnan(since_)))
        return;
    since_ = since;
    Q_EMIT sinceChanged();
    restart();
}

void LiveStopwatch::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    Q_EMIT runningChanged();
    restart();
}

void LiveStopwatch::restart() {
    timer_.cancel();
    if (std::isnan(since_)) {
        if (!text_.isEmpty()) {
            text_.clear();
            Q_EMIT textChanged();
        }
        return;
    }
    if (running_)
        tick();
}

void LiveStopwatch::tick() {
    const double elapsed = currentDate().secondsSince(Date{since_});
    ++ticks_;
    text_ = QString::fromStdString(ConversationTime::stopwatch(elapsed));
    Q_EMIT textChanged();
    // The next whole second after the start; a start in the future waits for it.
    const double next = std::isfinite(elapsed) ? std::max(0.0, std::floor(elapsed) + 1) : 1;
    // Worked out afresh from the clock, so late ticks don't add up: 3.4 s elapsed waits 0.6 s.
    // With the start 5.3 s ahead the wait is cut to 1 s and ticks repeat.
    const double wait = std::isfinite(elapsed) ? std::clamp(next - elapsed, 0.001, 1.0) : 1.0;
    timer_ = MainActor::current().after(
        std::chrono::duration_cast<Duration>(std::chrono::duration<double>(wait)),
        [this] { tick(); });
}

}  // namespace brimlatch::conversation
