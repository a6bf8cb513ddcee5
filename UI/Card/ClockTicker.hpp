// The one timer behind every running clock: it fires on each whole second
// of the wall clock and hands every clock the same moment, so all clocks
// change their seconds together. It runs only while a clock is registered.
#pragma once

#include <chrono>
#include <set>

#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class MainActor;

class ClockTicker {
  public:
    using WallTime = std::chrono::system_clock::time_point;

    class Clock {
      public:
        virtual void tick(WallTime now) = 0;

      protected:
        ~Clock() = default;
    };

    /// The ticker of every clock on screen, made on first use; it runs on
    /// whichever main actor is installed when it arms.
    static ClockTicker& shared();

    /// A ticker on `actor`, or on the installed main actor when none is given.
    explicit ClockTicker(MainActor* actor = nullptr) : actor_(actor) {}
    ClockTicker(const ClockTicker&) = delete;
    ClockTicker& operator=(const ClockTicker&) = delete;

    void add(Clock& clock);
    /// The timer stops with the last clock.
    void remove(Clock& clock);
    /// Starts the timer when a clock waits and none runs.
    void startIfNeeded();
    void fire();

    WallTime now() const;
    bool isRunning() const { return timer_.isActive(); }
    std::size_t count() const { return clocks_.size(); }

  private:
    void arm();
    MainActor& actor() const;

    MainActor* actor_;
    std::set<Clock*> clocks_;
    TimerHandle timer_;
};

}  // namespace brimlatch
