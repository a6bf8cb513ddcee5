// One permission request that a hook helper waits on, with the helper's
// connection still open. Its owner (a hook adapter) answers it with
// resolve(), or releases it with passToTerminal() so that the agent asks in
// its own terminal; the hook socket server closes it when the helper goes
// away. A decision closes exactly once. Main actor only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Ingestion/Hooks/HookEvent.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

class HookSocketServer;

class PendingDecision {
  public:
    /// The way back to the helper: the decision bytes, or nothing for a
    /// release; either way the connection closes afterwards.
    using Sink = std::function<void(std::optional<std::string> bytes)>;

    PendingDecision(HookEvent event, Date receivedAt, Sink sink);
    PendingDecision(const PendingDecision&) = delete;
    PendingDecision& operator=(const PendingDecision&) = delete;

    HookEvent event;
    /// Present while the decision is open.
    Sink sink;
    /// When the main actor took the request in.
    Date receivedAt;
    /// Writes one lease byte; present while open and held by the server.
    std::function<void()> lease;
    // Kept by the owning adapter on the request; the server never reads them.
    std::optional<std::string> gatedToolUseID;
    bool askedAgain = false;
    bool outlivedItsTurn = false;
    bool mayNoLongerAsk = false;
    /// The helper went away while the decision was open.
    bool hookGone = false;
    /// When it went away, no lease byte had gone out for 9.5 s or more.
    bool leaseLapsed = false;
    /// Set by the server; called once when the decision closes.
    std::function<void()> onClosed;

    bool isOpen() const { return static_cast<bool>(sink); }

    /// Writes `bytes` to the helper and closes the connection. Does nothing
    /// once the decision is closed, so a second or late answer is dropped.
    void resolve(std::string bytes);
    /// Closes the connection without data: the helper prints nothing.
    void passToTerminal();

    /// Called once when the helper goes away; installed after it has already
    /// gone, it is called at once.
    void setOnHookGone(std::function<void()> callback);
    bool hasOnHookGone() const { return static_cast<bool>(onHookGone_); }

  private:
    friend class HookSocketServer;
    void send(std::optional<std::string> bytes);
    /// The helper left: marks the decision, closes it and tells the owner.
    void noteHookGone(bool lapsed);

    std::function<void()> onHookGone_;
};

}  // namespace brimlatch
