// What the hook gateway needs of a hook adapter, the one object per agent
// engine that turns that engine's hook events into card events and owns its
// held permission requests. Main actor only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Ingestion/Hooks/HookEvent.hpp"
#include "Ingestion/Hooks/PendingDecision.hpp"

namespace brimlatch {

class SessionStore;

class GatewayAdapter {
  public:
    /// A session's held requests, under its session identifier.
    using HeldRequests = std::pair<std::string, std::vector<std::shared_ptr<PendingDecision>>>;

    virtual ~GatewayAdapter() = default;

    /// Takes an ordinary hook event of the adapter's engine. Never throws.
    virtual void apply(const HookEvent& event) = 0;
    /// Becomes the owner of a held request: routes, presents or releases it.
    virtual void receive(std::shared_ptr<PendingDecision> decision) = 0;
    /// Releases a held request without an answer, so that the agent asks in
    /// its own terminal or host, and brings the session's card up to date.
    /// `automatic` is true for the hand-backs the gateway decides.
    virtual void handBack(std::shared_ptr<PendingDecision> decision, const std::string& sessionID,
                          bool automatic, const std::string& reason) = 0;
    /// Stops the adapter's timers and followers; held requests stay as they are.
    virtual void stop() = 0;

    /// A copy of every session's held requests, in the adapter's order.
    virtual std::vector<HeldRequests> heldRequests() const = 0;
    /// The store the adapter writes its sessions to.
    virtual SessionStore& store() const = 0;
    /// Whether the engine's turn blocks while its permission hook waits.
    virtual bool turnWaitsOnHook() const = 0;
    /// Seconds a request may wait on the notch before the gateway hands it
    /// back, for engines whose turn waits on the hook.
    virtual double answerWindow() const = 0;
};

}  // namespace brimlatch
