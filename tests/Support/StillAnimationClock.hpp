// Qt's animation clock held still for a test: its animations (behaviours,
// number and colour animations, the springs' frame clock) move only when the
// test moves this clock.
#pragma once

#include <QAnimationDriver>

namespace brimlatch::testing {

class StillAnimationClock : public QAnimationDriver {
  public:
    StillAnimationClock() { install(); }
    ~StillAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    void move(qint64 milliseconds) {
        now_ += milliseconds;
        advance();
    }

  private:
    qint64 now_ = 0;
};

}  // namespace brimlatch::testing
