// Qt's animation clock held still for a test: its animations (behaviours,
// number and colour animations, the springs' frame clock) move only when the
// test moves this clock.
#pragma once

#include <QAnimationDriver>

namespace brimlatch::testing {

class StillAnimationClock : public QAnimationDriver {
  public:
    StillAnimationClock() { install(); }
    ~StillAnimationClock() override {
        leaving_ = true;
        uninstall();
    }
    qint64 elapsed() const override { return now_; }
    void move(qint64 milliseconds) {
        now_ += milliseconds;
        advance();
    }

  protected:
    // Once started the clock never stops: while a driver is stopped Qt
    // counts time on the wall clock, and hands up to 50 ms of it to the
    // next animation that starts, which then runs ahead of the test's time
    // by however long the machine took in between.
    void stop() override {
        if (leaving_) {
            QAnimationDriver::stop();
        }
    }

  private:
    qint64 now_ = 0;
    bool leaving_ = false;
};

}  // namespace brimlatch::testing
