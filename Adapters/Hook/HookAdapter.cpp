/*
 * Sets up the adapter of one hook engine and keeps a state for each of its sessions, under a key
 * that joins the engine's namespace and the event's session identifier. A state is made at first
 * use and lives on the heap until it is forgotten, which takes it out of the map before closing
 * it. Starting registers the adapter for answers and sets the clean-up tick going. Stopping ends
 * followers and timers but keeps the states, so held requests can still be listed and answered
 * afterwards.
 */
#include "Adapters/Hook/HookAdapter.hpp"

#include <algorithm>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Ingestion/Processes/NestedAgentRun.hpp"
#include "Platform/Processes/ProcessFacts.hpp"
#include "Platform/Processes/ProcessProbe.hpp"

namespace brimlatch {

// The process probes get working defaults here and, being public, can be replaced afterwards. Null
// `applications` becomes a `FixedRunningApplications`, so `applications_` is not null.
HookAdapter::HookAdapter(SessionStore& store, AgentEngine engine,
                         std::shared_ptr<const EngineProfile> profile, UserDefaults& defaults,
                         std::shared_ptr<RunningApplications> applications)
    : agentOfProcess(NestedAgentRun::agentOf),
      processIsAlive(ProcessProbe::isAlive),
      processCPUTime([](std::int64_t pid) { return ProcessProbe::cpuTime(pid); }),
      serverClients(CodexServerClients::live),
      terminalLastInput([](const std::string& tty) { return ProcessFacts::lastInput(tty); }),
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
    // The look-up inserts an empty slot, which is filled at once. The loops over `states_` rely on
    // this and use the pointers unchecked. The returned reference survives later insertions, but
    // not `forget` for the same key.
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

// MARK: - Registration

void HookAdapter::start() {
    MainThread::assertOnMainThread();
    // `lock` gives null unless a shared pointer owns the adapter. No resolver is registered then,
    // though the tick is still scheduled.
    if (auto self = weak_from_this().lock()) {
        ActionDispatcher::registerResolver(engine_.idNamespace, std::move(self));
    }
    // The first sweep comes a full interval after start.
    scheduleCleanupTick();
}

void HookAdapter::stop() {
    MainThread::assertOnMainThread();
    // States, held requests and the resolver stay: only what runs on its own
    // stops.
    for (const auto& [id, held] : states_) {
        if (held->tailer) {
            held->tailer->stop();
            held->tailer.reset();
        }
        held->idleDoneTimer.cancel();
        held->subagentSweep.cancel();
    }
    cleanupTimer_.cancel();
    graceTimers_.clear();
    recoveryTimers_.clear();
    routeTimers_.clear();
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

const Session* HookAdapter::storedSession(const std::string& sessionID) const {
    auto found = store_.sessions().find(sessionID);
    return found == store_.sessions().end() ? nullptr : &found->second;
}

// Counts code points, not bytes: each step takes one byte and then the continuation bytes
// (10xxxxxx) after it. Two characters of "né!" are three bytes, "né".
std::string HookAdapter::leadingChars(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return std::string(text.substr(0, end));
}

std::string HookAdapter::trailingChars(std::string_view text, std::size_t count) {
    std::size_t begin = text.size();
    for (std::size_t seen = 0; begin > 0 && seen < count; ++seen) {
        --begin;
        // Walking backwards meets the continuation bytes first, so it goes on to the byte that
        // starts the character. Two characters from the end of "né!" give "é!".
        while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) {
            --begin;
        }
    }
    return std::string(text.substr(begin));
}

}  // namespace brimlatch
