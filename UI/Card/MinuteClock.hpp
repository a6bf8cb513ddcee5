// Ticks on every whole minute of the wall clock, on the main actor's clock:
// elapsed times ("5 min", "2 min ago") are read again once a minute and never
// in between. A test moves it with the virtual clock.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch::card {

class MinuteClock : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

  public:
    explicit MinuteClock(QObject* parent = nullptr);

    bool running() const { return running_; }
    void setRunning(bool running);

  Q_SIGNALS:
    void ticked();
    void runningChanged();

  private:
    void arm();

    bool running_ = true;
    TimerHandle timer_;
};

}  // namespace brimlatch::card
