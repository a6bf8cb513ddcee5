#include "Core/Runtime/MainActor.hpp"

#include <atomic>
#include <cstdlib>

#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {
std::atomic<MainActor*> installed{nullptr};
}

MainActor& MainActor::current() {
    MainActor* actor = installed.load(std::memory_order_acquire);
    if (!actor) {
        // A store used before the application wired its main actor is a
        // programming error that must not run silently on the wrong thread.
        systemLog("no main actor installed");
        std::abort();
    }
    return *actor;
}

bool MainActor::isInstalled() {
    return installed.load(std::memory_order_acquire) != nullptr;
}

void MainActor::install(MainActor* actor) {
    installed.store(actor, std::memory_order_release);
}

}  // namespace brimlatch
