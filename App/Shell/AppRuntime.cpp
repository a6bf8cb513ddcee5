#include "App/Shell/AppRuntime.hpp"

#include "Core/Runtime/MainActor.hpp"
#include "Core/Runtime/SerialQueue.hpp"

namespace brimlatch {

AppRuntime::AppRuntime() {
    MainActor::install(&mainActor_);
    BackgroundWork::install(&background_);
}

AppRuntime::~AppRuntime() {
    // Once uninstalled, the main actor takes no more posts, so a read that
    // finishes while the workers are joined drops its result instead of
    // reaching an actor about to be destroyed.
    MainActor::install(nullptr);
    background_.stop();
    BackgroundWork::install(nullptr);
    SerialQueue::joinEndedQueues();
}

}  // namespace brimlatch
