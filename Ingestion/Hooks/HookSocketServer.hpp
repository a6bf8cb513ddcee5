// The application's end of the hook socket, notch.sock. Each hook helper
// connects once and writes one envelope; the server reads every connection to
// its end under fixed limits on its own queue, parses the envelope and hands
// the result to the main actor: an ordinary event to `onEvent` (its
// connection closed), a permission request the helper waits on to
// `onDecision` as a PendingDecision that keeps the connection open.
//
// While decisions are held the server keeps the waiting helpers' reads alive
// with lease bytes, notices helpers that go away, and keeps a hold activity.
// Create it with std::make_shared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/SerialQueue.hpp"
#include "Ingestion/Hooks/HookEvent.hpp"
#include "Ingestion/Hooks/PendingDecision.hpp"
#include "Ingestion/Sockets/UnixSocketListener.hpp"
#include "Platform/Processes/HoldActivity.hpp"

namespace brimlatch {

class HookIntake;
class UnixSocketConnection;

class HookSocketServer : public std::enable_shared_from_this<HookSocketServer> {
  public:
    struct Limits {
        /// Connections read at the same time; while that many are, accepting
        /// pauses and the next callers wait in the kernel's backlog.
        std::size_t connections = 64;
        /// From accept to end of stream.
        Duration readTimeout = std::chrono::seconds(10);
        /// Largest envelope accepted.
        std::size_t payloadBytes = 1048576;
    };

    /// A monotonic clock; also the socket queue's.
    using Uptime = SerialQueue::Clock;
    using EventHandler = std::function<void(const HookEvent&)>;
    using DecisionHandler = std::function<void(std::shared_ptr<PendingDecision>)>;

    /// A handed-out decision the server must not keep alive: its owner does.
    struct WeakDecision {
        std::weak_ptr<PendingDecision> decision;
    };

    static constexpr char leaseByte = 0x06;
    static constexpr const char* queueLabel = "app.brimlatch.hooks.socket";
    static constexpr const char* holdReason =
        "Holding an agent's permission hook for an answer on the notch";

    /// No system call happens here. `uptime` (default: the system's) is also
    /// the clock of the socket queue's read time-outs.
    HookSocketServer(std::string socketPath, Limits limits,
                     std::shared_ptr<HoldActivityProvider> activities, Uptime uptime,
                     EventHandler onEvent, DecisionHandler onDecision);
    ~HookSocketServer();
    HookSocketServer(const HookSocketServer&) = delete;
    HookSocketServer& operator=(const HookSocketServer&) = delete;

    /// Creates the socket's folder (private to the user) and starts listening.
    /// Throws what creating the folder or the listener throws.
    void start();

    /// Main actor: drops closed decisions, updates the hold activity and
    /// writes one lease byte to every decision still open.
    void renewLeases();
    /// Main actor: a hold activity runs exactly while some decision is open.
    void syncHoldActivity();

    const std::string& socketPath() const { return socketPath_; }
    UnixSocketListener& listener() { return *listener_; }
    SerialQueue& queue() { return *queue_; }
    /// Main actor: the decisions handed out that may still be open.
    std::vector<WeakDecision>& held() { return held_; }
    bool isHoldingActivity() const { return holdActivity_.has_value(); }

  private:
    static void hand(HookEvent event, std::shared_ptr<UnixSocketConnection> connection,
                     std::shared_ptr<SerialQueue> queue, const Uptime& uptime,
                     std::weak_ptr<HookSocketServer> to);

    std::string socketPath_;
    EventHandler onEvent_;
    DecisionHandler onDecision_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<UnixSocketListener> listener_;
    std::shared_ptr<HookIntake> intake_;
    std::shared_ptr<HoldActivityProvider> activities_;
    Uptime uptime_;
    std::vector<WeakDecision> held_;
    std::optional<HoldActivityProvider::Token> holdActivity_;
};

}  // namespace brimlatch
