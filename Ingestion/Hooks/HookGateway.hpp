// Joins the hook socket server to the hook adapters: starts the server on
// notch.sock, routes each hook event and each held permission request to the
// adapter of its engine, and, while any request is held, every 2 s hands
// back the requests nobody should keep waiting and renews the leases of the
// rest. At rest the tick does not run, so nothing wakes the main thread for
// it. One per application run; main actor only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Ingestion/Hooks/GatewayAdapter.hpp"
#include "Ingestion/Hooks/HookSocketServer.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

class HookGateway {
  public:
    /// Between two renewal ticks.
    static constexpr Duration leaseInterval = std::chrono::seconds(2);

    HookGateway();
    /// Stops what is still running.
    ~HookGateway();
    HookGateway(const HookGateway&) = delete;
    HookGateway& operator=(const HookGateway&) = delete;

    /// Filled by the application shell before start(), keyed by engine
    /// identifier ("claude", "codex", ...).
    std::map<std::string, std::shared_ptr<GatewayAdapter>> adapters;
    /// The clock the server measures a helper's lease by; the system's
    /// uptime when empty. Set before start().
    HookSocketServer::Uptime uptime;

    /// Starts the server; the renewal tick starts with the first held
    /// request. Throws what the server's start throws; nothing runs then.
    /// Does nothing while already started.
    void start();
    /// What a user reads when start() threw `failure` for the socket at
    /// `socket`; a path too long for a Unix socket says so and how to fix it.
    static std::string startFailureMessage(const std::filesystem::path& socket,
                                           const std::system_error& failure);
    /// Stops the tick, the server (its socket file goes) and every adapter,
    /// and empties the table. Held connections are left to the decisions'
    /// owners.
    void stop();

    /// Gives a held request to its engine's adapter, or releases it; arms the
    /// tick when the adapter keeps it.
    void route(std::shared_ptr<PendingDecision> decision);
    /// One renewal tick at the wall-clock date `now`.
    void renewHolds(Date now);

    const std::shared_ptr<HookSocketServer>& server() const { return server_; }
    bool isTicking() const { return leaseTimer_.isActive(); }

  private:
    void scheduleTick();
    /// Starts the tick unless it runs, when some request is held.
    void armTickIfHolding();
    bool holdsAnything() const;

    std::shared_ptr<HookSocketServer> server_;
    TimerHandle leaseTimer_;
    /// Lets the server's callbacks find out that the gateway is gone.
    WeakSelf<HookGateway> self_{this};
};

}  // namespace brimlatch
