#include "App/Shell/QtMainActor.hpp"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace brimlatch {

QtMainActor::QtMainActor() = default;

void QtMainActor::post(std::function<void()> work) {
    // Queued invocation keeps posting order and is safe from any thread.
    QMetaObject::invokeMethod(
        this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

TimerHandle QtMainActor::after(Duration delay, std::function<void()> work) {
    auto state = std::make_shared<TimerHandle::State>();
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(delay);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, this, [timer, state, work = std::move(work)] {
        timer->deleteLater();
        if (state->cancelled) {
            return;
        }
        state->fired = true;
        work();
    });
    timer->start(
        static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, milliseconds.count())));
    return TimerHandle(state);
}

Instant QtMainActor::now() const {
    return std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point QtMainActor::wallNow() const {
    return std::chrono::system_clock::now();
}

bool QtMainActor::isMainThread() const {
    return QThread::currentThread() == thread();
}

}  // namespace brimlatch
