#include "UI/Latch/EscapeCloses.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

namespace brimlatch::latch {
namespace {

EscapeCloses::MonitorFactory& monitorFactory() {
    static EscapeCloses::MonitorFactory factory = [] { return InputMonitor::system(); };
    return factory;
}

}  // namespace

void EscapeCloses::setMonitorFactory(MonitorFactory factory) {
    monitorFactory() = std::move(factory);
}

EscapeCloses::EscapeCloses(QObject* parent) : QObject(parent) {}

EscapeCloses::~EscapeCloses() {
    remove();
}

void EscapeCloses::setActive(bool active) {
    if (active_ == active) {
        return;
    }
    active_ = active;
    if (active_) {
        install();
    } else {
        remove();
    }
    Q_EMIT activeChanged();
}

void EscapeCloses::install() {
    if (!filtering_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    if (global_) {
        return;
    }
    auto monitor = monitorFactory() ? monitorFactory()() : nullptr;
    if (!monitor) {
        return;
    }
    InputMonitor::Handlers handlers;
    QPointer<EscapeCloses> self(this);
    handlers.keyPressed = [self](std::uint32_t keysym) {
        // A key that went to one of our windows is the local filter's.
        if (self && self->active_ && keysym == escapeKeysym && !QGuiApplication::focusWindow()) {
            Q_EMIT self->close();
        }
    };
    // A monitor the desktop refuses is left out; the local one still works.
    if (monitor->start(std::move(handlers))) {
        global_ = std::move(monitor);
    }
}

void EscapeCloses::remove() {
    if (filtering_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    filtering_ = false;
    if (global_) {
        global_->stop();
        global_.reset();
    }
}

bool EscapeCloses::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Taken at the first object it is sent to (the window, which would
        // hand it on to its focused item), so nothing else sees it.
        Q_UNUSED(watched);
        Q_EMIT close();
        return true;
    }
    return false;
}

}  // namespace brimlatch::latch
