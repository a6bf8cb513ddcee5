#include "Adapters/Hook/HookAdapter.hpp"

#include <algorithm>

#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Processes/NestedAgentRun.hpp"
#include "Platform/Processes/ProcessProbe.hpp"

namespace brimlatch {

HookAdapter::HookAdapter(SessionStore& store, AgentEngine engine,
                         std::shared_ptr<const EngineProfile> profile, UserDefaults& defaults,
                         std::shared_ptr<RunningApplications> applications)
    : agentOfProcess(NestedAgentRun::agentOf),
      processIsAlive(ProcessProbe::isAlive),
      processCPUTime([](std::int64_t pid) { return ProcessProbe::cpuTime(pid); }),
      store_(store),
      engine_(std::move(engine)),
      profile_(std::move(profile)),
      defaults_(defaults),
      applications_(applications ? std::move(applications)
                                 : std::make_shared<FixedRunningApplications>()) {}

HookAdapter::~HookAdapter() = default;

// MARK: - Per-session state

std::string HookAdapter::key(const HookEvent& event) const {
    return engine_.idNamespace + ":" + event.sessionID;
}

HookSessionState& HookAdapter::state(const std::string& sessionID) {
    auto& slot = states_[sessionID];
    if (!slot) {
        slot = std::make_unique<HookSessionState>();
    }
    return *slot;
}

HookSessionState* HookAdapter::existingState(const std::string& sessionID) const {
    auto found = states_.find(sessionID);
    return found == states_.end() ? nullptr : found->second.get();
}

void HookAdapter::forget(const std::string& sessionID) {
    auto found = states_.find(sessionID);
    if (found == states_.end()) {
        return;
    }
    // Out of the map first: closing lets requests go, and their callbacks
    // may reach this adapter again.
    std::unique_ptr<HookSessionState> state = std::move(found->second);
    states_.erase(found);
    state->close();
}

// MARK: - The gateway's entry points

void HookAdapter::apply(const HookEvent& event) {
    MainActor::assertOnMainThread();
    if (!admitsToEndedSession(event) || nestedRunOwner(event)) {
        return;
    }
    ensureSession(event);
}

void HookAdapter::receive(std::shared_ptr<PendingDecision> decision) {
    MainActor::assertOnMainThread();
    if (!decision) {
        return;
    }
    // Until requests are shown on the card, the agent is let go at once so
    // that it asks in its own terminal; the event still reaches the card.
    decision->passToTerminal();
    apply(decision->event);
}

void HookAdapter::handBack(std::shared_ptr<PendingDecision> decision, const std::string& sessionID,
                           bool, const std::string&) {
    MainActor::assertOnMainThread();
    if (!decision) {
        return;
    }
    if (auto* held = existingState(sessionID)) {
        std::erase(held->decisions, decision);
        std::erase(held->routing, decision);
    }
    decision->passToTerminal();
}

void HookAdapter::stop() {
    MainActor::assertOnMainThread();
    cleanupTimer_.cancel();
    graceTimers_.clear();
}

std::vector<GatewayAdapter::HeldRequests> HookAdapter::heldRequests() const {
    std::vector<HeldRequests> held;
    for (const auto& [id, state] : states_) {
        if (!state->decisions.empty()) {
            held.emplace_back(id, state->decisions);
        }
    }
    return held;
}

}  // namespace brimlatch
