#include "App/Shell/QtMainActor.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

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
    // Cancelling stops and frees the Qt timer at once: a long re-read timer
    // cancelled many times must not leave as many timers running.
    state->onCancel = [guarded = QPointer<QTimer>(timer)] {
        if (guarded) {
            guarded->stop();
            guarded->deleteLater();
        }
    };
    timer->start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
        milliseconds.count(), 0, std::numeric_limits<int>::max())));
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
