// The one object per hook engine that turns that engine's hook events into
// session cards and owns its held permission requests. Everything in which
// the engines differ comes from its profile; its constants are the same for
// every engine. Its operations are split by aspect over several files:
// HookAdapter.cpp (configuration, per-session state, the gateway's entry
// points) and HookAdapterAdmission.cpp (which events reach a card, creating
// and refreshing cards, terminal binding). Main actor only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Adapters/Engines/EngineProfile.hpp"
#include "Adapters/Hook/HookSessionState.hpp"
#include "Core/Agents/AgentEngine.hpp"
#include "Core/Git/GitCheckoutCache.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Core/Session/TerminalBinding.hpp"
#include "Ingestion/Hooks/GatewayAdapter.hpp"
#include "Ingestion/Transcripts/ContextLimits.hpp"
#include "Ingestion/Transcripts/TranscriptTailer.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

class SessionStore;
class UserDefaults;

class HookAdapter : public GatewayAdapter {
  public:
    using DeniedCall = brimlatch::DeniedCall;
    using AgentOfProcess = std::function<std::optional<std::string>(std::int64_t pid)>;
    using ProcessIsAlive = std::function<bool(std::int64_t pid)>;
    using ProcessCPUTime = std::function<std::optional<std::uint64_t>(std::int64_t pid)>;
    using LiveApprovalRoute = std::function<std::optional<ApprovalRoute>(const std::string& id)>;
    using HostCanAnswerApprovals = std::function<bool(const std::string& id)>;

    // The same for every engine.

    /// Quiet time after which an idle-looking working session may be done.
    static constexpr std::chrono::seconds idleDoneDelay{25};
    /// Silence after which a subagent run is retired.
    static constexpr std::chrono::seconds subagentGrace{15};
    /// Grace before a session waiting for its first activity is settled.
    static constexpr std::chrono::seconds firstActivityGrace{12};
    /// How long an ended card stays before it is removed.
    static constexpr std::chrono::seconds endedLinger{2};
    /// Age after which the clean-up sweep takes a silent session as stale.
    static constexpr std::chrono::seconds staleSessionAge{21600};
    /// Attempts of an approval-route look-up, and the pause between them.
    static constexpr int routeAttempts = 5;
    static constexpr std::chrono::milliseconds routeRetryDelay{200};
    /// How long a request of an engine whose turn waits on the hook may wait
    /// on the notch before the gateway hands it back.
    static constexpr std::chrono::seconds answerWindowLength{45};
    /// Within this, a repeated request after a denial counts as asked again.
    static constexpr std::chrono::seconds askedAgainWindow{120};
    /// Most bare session identifiers whose nested-run answer is remembered
    /// before the memory starts afresh.
    static constexpr std::size_t nestedRunMemory = 1024;
    /// How often shared-server client bindings are checked at most.
    static constexpr std::chrono::seconds serverClientRecheck{30};
    static constexpr TranscriptTailer::OpenRetry transcriptOpenRetry{2.0, 300};

    /// `applications` is where terminals' applications are looked up.
    HookAdapter(SessionStore& store, AgentEngine engine,
                std::shared_ptr<const EngineProfile> profile, UserDefaults& defaults,
                std::shared_ptr<RunningApplications> applications = RunningApplications::system());
    ~HookAdapter() override;
    HookAdapter(const HookAdapter&) = delete;
    HookAdapter& operator=(const HookAdapter&) = delete;

    const AgentEngine& engine() const { return engine_; }
    const EngineProfile& profile() const { return *profile_; }
    UserDefaults& defaults() const { return defaults_; }
    GitCheckoutCache& checkouts() { return checkouts_; }
    ContextLimits& contextLimits() { return contextLimits_; }
    int cleanupTicks() const { return cleanupTicks_; }

    // Process probes; replaceable, and run synchronously on the main actor.
    AgentOfProcess agentOfProcess;
    ProcessIsAlive processIsAlive;
    ProcessCPUTime processCPUTime;
    /// Codex only: the ChatGPT desktop app's live reviewer of a session, and
    /// whether that app can be answered through now.
    LiveApprovalRoute liveApprovalRoute;
    HostCanAnswerApprovals hostCanAnswerApprovals;

    // The gateway's entry points.
    void apply(const HookEvent& event) override;
    void receive(std::shared_ptr<PendingDecision> decision) override;
    void handBack(std::shared_ptr<PendingDecision> decision, const std::string& sessionID,
                  bool automatic, const std::string& reason) override;
    void stop() override;
    std::vector<HeldRequests> heldRequests() const override;
    SessionStore& store() const override { return store_; }
    bool turnWaitsOnHook() const override { return profile_->turnWaitsOnHook(); }
    double answerWindow() const override { return static_cast<double>(answerWindowLength.count()); }

    // Per-session state.

    /// The engine's namespace, a colon and the event's session identifier.
    std::string key(const HookEvent& event) const;
    /// The state under a session key, made when there is none.
    HookSessionState& state(const std::string& sessionID);
    /// The state under a session key, if any; never makes one.
    HookSessionState* existingState(const std::string& sessionID) const;
    /// Removes the state under the key, then closes it.
    void forget(const std::string& sessionID);
    const std::map<std::string, std::unique_ptr<HookSessionState>>& states() const {
        return states_;
    }
    /// Nested-run answers by the agent's bare session identifier.
    const std::map<std::string, std::optional<std::string>>& nestedRuns() const {
        return nestedRuns_;
    }

    // Admission and binding.

    /// False when the event must be dropped because its session ended; a
    /// SessionStart of an ended session restarts its card instead.
    bool admitsToEndedSession(const HookEvent& event);
    /// The outer agent when the session runs as another agent's tool call.
    std::optional<std::string> nestedRunOwner(const HookEvent& event);
    /// Creates the card of a new session, or refreshes the card from the event.
    void ensureSession(const HookEvent& event);
    /// Whether the event's transcript path names another session's file.
    bool namesAnotherSession(const std::optional<std::string>& path, const HookEvent& event) const;
    /// Lets a session made by a SessionStart stop waiting for its first
    /// activity once the grace has passed.
    void scheduleFirstActivityGrace(const std::string& sessionID);
    /// The process to watch for a session: its terminal's owner, when it has
    /// a terminal.
    std::optional<std::int64_t> agentPID(const std::string& sessionID) const;

    /// Fills in the application that shows the terminal.
    static void resolveTerminalApp(TerminalBinding& binding,
                                   const std::vector<std::int64_t>& ancestorPIDs,
                                   RunningApplications& applications);
    /// A binding to a running application with that bundle identifier, or an
    /// empty binding.
    static TerminalBinding hostBinding(const std::optional<std::string>& bundleID,
                                       RunningApplications& applications);

  private:
    SessionStore& store_;
    AgentEngine engine_;
    std::shared_ptr<const EngineProfile> profile_;
    UserDefaults& defaults_;
    std::shared_ptr<RunningApplications> applications_;
    std::map<std::string, std::unique_ptr<HookSessionState>> states_;
    std::map<std::string, std::optional<std::string>> nestedRuns_;
    TimerHandle cleanupTimer_;
    int cleanupTicks_ = 0;
    GitCheckoutCache checkouts_;
    ContextLimits contextLimits_;
    std::vector<TimerHandle> graceTimers_;
    WeakSelf<HookAdapter> self_{this};
};

}  // namespace brimlatch
