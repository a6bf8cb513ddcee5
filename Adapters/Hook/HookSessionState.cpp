#include "Adapters/Hook/HookSessionState.hpp"

#include <atomic>

namespace brimlatch {

namespace {
std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> made{0};
    return ++made;
}
}  // namespace

HookSessionState::HookSessionState() : serial(nextSerial()) {}

void HookSessionState::close() {
    if (tailer) {
        tailer->stop();
        tailer.reset();
    }
    subagentSweep.cancel();
    idleDoneTimer.cancel();
    // Letting go calls back into the request's owner; work on copies so that
    // a callback that touches these lists cannot pull them from under us.
    auto held = std::move(decisions);
    auto looking = std::move(routing);
    decisions.clear();
    routing.clear();
    for (auto* list : {&held, &looking}) {
        for (const auto& decision : *list) {
            // An answered request has no sink and is left alone.
            decision->passToTerminal();
        }
    }
}

}  // namespace brimlatch
