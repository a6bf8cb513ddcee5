/*
 * Turns a count of holds into calls on the host. The step up runs inside hold; the step down is
 * handed to defer_ and checks the state again when it runs, so a new hold before that leaves the
 * host untouched.
 */
#include "App/Shell/DockPresence.hpp"

#include <utility>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

DockPresence::Host DockPresence::Host::app() {
    return {[](bool) {}, [] { return false; }, [] {}};
}

DockPresence::DockPresence(Host host, Defer defer)
    : host_(std::move(host)),
      defer_(std::move(defer)),
      alive_(std::make_shared<DockPresence*>(this)) {
    if (!defer_) {
        defer_ = [](std::function<void()> step) { MainActor::current().post(std::move(step)); };
    }
}

DockPresence::~DockPresence() {
    *alive_ = nullptr;
}

DockPresence& DockPresence::shared() {
    static auto* presence = new DockPresence();
    return *presence;
}

void DockPresence::hold() {
    MainThread::assertOnMainThread();
    ++holders_;
    if (!isRegular_) {
        isRegular_ = true;
        host_.setRegular(true);
    }
}

void DockPresence::release() {
    MainThread::assertOnMainThread();
    if (holders_ <= 0) {
        return;
    }
    if (--holders_ > 0) {
        return;
    }
    // Captures the shared cell, not this: the destructor clears the cell, so a step that outlives
    // the object finds null.
    defer_([alive = alive_] {
        DockPresence* self = *alive;
        // Release, hold, release queues two steps; the first clears isRegular_ and the second
        // stops here.
        if (!self || self->holders_ != 0 || !self->isRegular_) {
            return;
        }
        self->isRegular_ = false;
        self->host_.setRegular(false);
        if (self->host_.isHidden()) {
            self->host_.unhideWithoutActivation();
        }
    });
}

}  // namespace brimlatch
