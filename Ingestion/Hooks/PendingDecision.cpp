/*
 * Answers one held request at most once: resolve(), passToTerminal() and noteHookGone() all go
 * through send(), which uses up the sink.
 */
#include "Ingestion/Hooks/PendingDecision.hpp"

#include <utility>

#include "Core/Runtime/MainThread.hpp"

namespace brimlatch {

PendingDecision::PendingDecision(HookEvent event, Date receivedAt, Sink sink)
    : event(std::move(event)), sink(std::move(sink)), receivedAt(receivedAt) {}

void PendingDecision::resolve(std::string bytes) {
    send(std::move(bytes));
}

void PendingDecision::passToTerminal() {
    send(std::nullopt);
}

void PendingDecision::send(std::optional<std::string> bytes) {
    MainThread::assertOnMainThread();
    if (!sink) {
        return;
    }
    // The sink is emptied before it runs, so a call that comes back in from the sink or from
    // onClosed finds the decision closed and returns.
    Sink taken = std::exchange(sink, nullptr);
    lease = nullptr;
    taken(std::move(bytes));
    if (auto closed = std::exchange(onClosed, nullptr)) {
        closed();
    }
}

void PendingDecision::setOnHookGone(std::function<void()> callback) {
    MainThread::assertOnMainThread();
    onHookGone_ = std::move(callback);
    if (hookGone && onHookGone_) {
        std::exchange(onHookGone_, nullptr)();
    }
}

void PendingDecision::noteHookGone(bool lapsed) {
    // Both flags are set before send(), so onClosed can already read them.
    hookGone = true;
    leaseLapsed = lapsed;
    send(std::nullopt);
    if (auto callback = std::exchange(onHookGone_, nullptr)) {
        callback();
    }
}

}  // namespace brimlatch
