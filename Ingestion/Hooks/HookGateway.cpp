/*
 * Looks adapters up by engine at the moment of delivery, so the table filled before start()
 * decides who gets an event or a held request. Plain events go straight to apply(), while requests
 * pass through route(), which may arm a one-shot timer. Each tick runs renewHolds() and arms the
 * next only while an open request remains. The table, server and timer have no locks; the entry
 * points assert the main thread instead.
 */
#include "Ingestion/Hooks/HookGateway.hpp"

#include <cstdint>
#include <optional>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {
// Returns nothing while the request may stay held. The session is looked up first because the
// silence check needs it.
std::optional<std::string> handBackReason(const GatewayAdapter& adapter,
                                          const std::string& sessionID,
                                          const PendingDecision& decision, Date now) {
    const SessionStore& store = adapter.store();
    auto session = store.sessions().find(sessionID);
    if (session == store.sessions().end()) {
        return "its session is gone";
    }
    if (store.silence().isSilenced(session->second)) {
        return "its session is hidden from the notch";
    }
    // The bound is inclusive and checked once per tick: with a 60 s window, a request seen at 59 s
    // stays and goes back at 61 s, though the text still says 60 s.
    if (adapter.turnWaitsOnHook() &&
        now.secondsSince(decision.receivedAt) >= adapter.answerWindow()) {
        return "nobody answered on the notch in " +
               std::to_string(static_cast<std::int64_t>(adapter.answerWindow())) + " s";
    }
    return std::nullopt;
}
}  // namespace

HookGateway::HookGateway() = default;

HookGateway::~HookGateway() {
    stop();
}

void HookGateway::start() {
    MainThread::assertOnMainThread();
    if (server_) {
        return;
    }
    // Must be owned by a shared_ptr, since the server's start() takes weak_from_this() to deliver
    // events.
    auto server = std::make_shared<HookSocketServer>(
        AppPaths::hookSocket().string(),
        HookSocketServer::Limits{
            .connections = 64, .readTimeout = std::chrono::seconds(10), .payloadBytes = 1048576},
        std::make_shared<ProcessHoldActivity>(), uptime,
        self_.bind([](HookGateway& self, const HookEvent& event) {
            auto adapter = self.adapters.find(event.engine);
            if (adapter != self.adapters.end()) {
                adapter->second->apply(event);
            }
        }),
        self_.bind(
            [](HookGateway& self, std::shared_ptr<PendingDecision> decision) {
                self.route(std::move(decision));
            },
            [](std::shared_ptr<PendingDecision> decision) { decision->passToTerminal(); }));
    server->start();  // a failure leaves the gateway without server and tick
    // Stored only after start() returned, so a throw leaves server_ empty and a later start() can
    // try again.
    server_ = std::move(server);
}

void HookGateway::armTickIfHolding() {
    if (server_ && !leaseTimer_.isActive() && holdsAnything()) {
        scheduleTick();
    }
}

std::string HookGateway::startFailureMessage(const std::filesystem::path& socket,
                                             const std::system_error& failure) {
    // One byte of the address field is kept for the terminating null, hence pathField - 1.
    if (failure.code() == std::errc::filename_too_long) {
        return "the hook socket's path " + socket.string() + " is " +
               std::to_string(socket.native().size()) + " bytes long, longer than the " +
               std::to_string(UnixSocketListener::pathField - 1) +
               " a Unix socket allows, so no agent's hook events can arrive. Set "
               "XDG_RUNTIME_DIR to a shorter folder of your own and start Brimlatch again.";
    }
    return socket.string() + ": " + failure.what();
}

void HookGateway::scheduleTick() {
    leaseTimer_ = MainActor::current().after(leaseInterval, self_.bind([](HookGateway& self) {
        // Hand-backs come first, so requests they close no longer count when deciding on another
        // tick.
        self.renewHolds(currentDate());
        self.armTickIfHolding();
    }));
}

bool HookGateway::holdsAnything() const {
    for (const auto& [engine, adapter] : adapters) {
        for (const auto& [sessionID, decisions] : adapter->heldRequests()) {
            for (const auto& decision : decisions) {
                if (decision && decision->isOpen()) {
                    return true;
                }
            }
        }
    }
    // The server's list is weak and may name open requests that no adapter lists; they need leases
    // too.
    if (server_) {
        for (const auto& entry : server_->held()) {
            if (auto decision = entry.decision.lock(); decision && decision->isOpen()) {
                return true;
            }
        }
    }
    return false;
}

void HookGateway::stop() {
    MainThread::assertOnMainThread();
    leaseTimer_.cancel();
    if (server_) {
        server_->listener().stop();
        // With the list emptied, syncHoldActivity() finds nothing open and ends the hold activity
        // before the server is released.
        server_->held().clear();
        server_->syncHoldActivity();
        server_.reset();
    }
    // Emptied before the adapters stop, so a call back into the gateway finds no adapter. A later
    // start() needs the table filled again.
    auto stopping = std::move(adapters);
    adapters.clear();
    for (auto& [engine, adapter] : stopping) {
        adapter->stop();
    }
}

void HookGateway::route(std::shared_ptr<PendingDecision> decision) {
    MainThread::assertOnMainThread();
    auto adapter = adapters.find(decision->event.engine);
    if (adapter != adapters.end()) {
        adapter->second->receive(std::move(decision));
        // Must follow receive(), as the tick is armed only if a request is still open by then.
        armTickIfHolding();
        return;
    }
    decision->passToTerminal();
    diagnostic("decision: no adapter for " + decision->event.engine + ", " +
               decision->event.decisionID.value_or("a request") + " released");
}

void HookGateway::renewHolds(Date now) {
    MainThread::assertOnMainThread();
    const auto table = adapters;  // a hand-back must not disturb the walk
    for (const auto& [engine, adapter] : table) {
        for (const auto& [sessionID, decisions] : adapter->heldRequests()) {
            for (const auto& decision : decisions) {
                if (!decision || !decision->isOpen()) {
                    continue;
                }
                if (auto reason = handBackReason(*adapter, sessionID, *decision, now)) {
                    adapter->handBack(decision, sessionID, true, *reason);
                }
            }
        }
    }
    if (server_) {
        // Three missed ticks leave 8 s between lease bytes; a fourth makes 10 s, past the 9.5 s
        // after which the server counts a lease as lapsed.
        server_->renewLeases();
    }
}

}  // namespace brimlatch
