#include "Core/Runtime/MainActor.hpp"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {
std::atomic<MainActor*> installed{nullptr};
// Held shared by every post from a worker and exclusively while the actor is
// replaced, so an actor is never posted to after it was uninstalled.
std::shared_mutex& installing() {
    static auto* lock = new std::shared_mutex;  // outlives late workers
    return *lock;
}
}  // namespace

MainActor& MainActor::current() {
    MainActor* actor = installed.load(std::memory_order_acquire);
    if (!actor) {
        // A store used before the application wired its main actor is a
        // programming error that must not run silently on the wrong thread.
        systemLog("no main actor installed");
        std::abort();
    }
    // A worker holding the actor could post to it after it was uninstalled:
    // workers go through postIfPresent.
    assert(actor->isMainThread());
    return *actor;
}

bool MainThread::isInstalled() {
    return installed.load(std::memory_order_acquire) != nullptr;
}

void MainActor::install(MainActor* actor) {
    std::unique_lock guard(installing());
    installed.store(actor, std::memory_order_release);
}

bool MainThread::postIfPresent(std::function<void()> work) {
    {
        std::shared_lock guard(installing());
        if (MainActor* actor = installed.load(std::memory_order_acquire)) {
            actor->post(std::move(work));
            return true;
        }
    }
    return false;  // `work` and what it holds go here, outside the lock
}

bool MainThread::isOnMainThread() {
    std::shared_lock guard(installing());
    MainActor* actor = installed.load(std::memory_order_acquire);
    return actor && actor->isMainThread();
}

void MainThread::assertOnMainThread() {
#ifndef NDEBUG
    std::shared_lock guard(installing());
    MainActor* actor = installed.load(std::memory_order_acquire);
    assert(!actor || actor->isMainThread());
#endif
}

Date currentDate() {
    return Date::fromSystem(MainActor::current().wallNow());
}

}  // namespace brimlatch
