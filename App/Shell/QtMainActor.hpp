// The main actor on Qt's event loop: the application's thread runs posted work
// and timers between events.
#pragma once

#include <QObject>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

class QtMainActor final : public QObject, public MainActor {
    Q_OBJECT
  public:
    /// Must be created on the thread that runs the event loop.
    QtMainActor();

    void post(std::function<void()> work) override;
    TimerHandle after(Duration delay, std::function<void()> work) override;
    Instant now() const override;
    std::chrono::system_clock::time_point wallNow() const override;
    bool isMainThread() const override;
};

}  // namespace brimlatch
