// The one clock every sweeping arc turns by: one turn per 3 s, read as an
// angle on Qt's animation clock, so arcs that start at different moments
// turn in step. It runs only while some arc turns.
#pragma once

#include <QAbstractAnimation>

namespace brimlatch {

class SweepClock : public QAbstractAnimation {
    Q_OBJECT

  public:
    static constexpr int turnMilliseconds = 3000;

    static SweepClock& shared();

    int duration() const override { return -1; }
    /// Clockwise degrees from twelve o'clock.
    double angle() const;

    /// Counts a turning arc in (starting the clock) or out (stopping it
    /// after the last).
    void join();
    void leave();

  Q_SIGNALS:
    void turned(double angle);

  protected:
    void updateCurrentTime(int currentTime) override;

  private:
    int turning_ = 0;
};

}  // namespace brimlatch
