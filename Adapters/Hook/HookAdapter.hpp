// The one object per hook engine that turns that engine's hook events into
// session cards and owns its held permission requests. Everything in which
// the engines differ comes from its profile; its constants are the same for
// every engine. Its operations are split by aspect over several files:
// HookAdapter.cpp (configuration, per-session state, the gateway's entry
// points), HookAdapterAdmission.cpp (which events reach a card, creating and
// refreshing cards, terminal binding), HookAdapterEvents.cpp (what each event
// does to the card), HookAdapterIntake.cpp (taking a held request in and
// routing it), HookAdapterHeld.cpp (held requests as the card's asks),
// HookAdapterRelease.cpp (ending a request without an answer),
// HookAdapterAnswers.cpp (turning the user's answer into the agent's
// decision), HookAdapterTranscripts.cpp (following transcripts),
// HookAdapterHousekeeping.cpp (the clean-up tick: sweeping the store and
// healing hook entries), HookAdapterRestore.cpp (restore after launch),
// HookAdapterEnrichment.cpp (admission proof, titles, git, desktop sessions),
// HookAdapterNotifications.cpp, HookAdapterDesktopHosts.cpp,
// HookAdapterTools.cpp, HookAdapterTurns.cpp, HookAdapterInference.cpp and
// HookAdapterSubagents.cpp. Main actor only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Actions/Answers/DecisionResolver.hpp"
#include "Actions/Jump/CodexServerClients.hpp"
#include "Adapters/Engines/EngineProfile.hpp"
#include "Adapters/Hook/HookSessionState.hpp"
#include "Core/Agents/AgentEngine.hpp"
#include "Core/Git/GitCheckoutCache.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Core/Session/Session.hpp"
#include "Core/Session/TerminalBinding.hpp"
#include "Ingestion/Hooks/GatewayAdapter.hpp"
#include "Ingestion/Indexes/RecoveredSessionRecord.hpp"
#include "Ingestion/Transcripts/ContextLimits.hpp"
#include "Ingestion/Transcripts/TranscriptTailer.hpp"
#include "Platform/Desktop/RunningApplications.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

class SessionStore;
class UserDefaults;

class HookAdapter : public GatewayAdapter,
                    public DecisionResolver,
                    public std::enable_shared_from_this<HookAdapter> {
  public:
    using DeniedCall = brimlatch::DeniedCall;
    using AgentOfProcess = std::function<std::optional<std::string>(std::int64_t pid)>;
    using ProcessIsAlive = std::function<bool(std::int64_t pid)>;
    using ProcessCPUTime = std::function<std::optional<std::uint64_t>(std::int64_t pid)>;
    using LiveApprovalRoute = std::function<std::optional<ApprovalRoute>(const std::string& id)>;
    using HostCanAnswerApprovals = std::function<bool(const std::string& id)>;
    using ServerClients =
        std::function<std::vector<CodexServerClients::Client>(std::int64_t serverPID)>;
    using TerminalLastInput = std::function<std::optional<Date>(const std::string& tty)>;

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
    /// Most denied calls remembered per session.
    static constexpr std::size_t deniedCallLimit = 32;
    /// How long a helper waits for a lease byte before it lets the agent go.
    static constexpr std::chrono::seconds helperLeaseWait{10};
    /// Most bare session identifiers whose nested-run answer is remembered
    /// before the memory starts afresh.
    static constexpr std::size_t nestedRunMemory = 1024;
    /// How often shared-server client bindings are checked at most.
    static constexpr std::chrono::seconds serverClientRecheck{30};
    static constexpr TranscriptTailer::OpenRetry transcriptOpenRetry{std::chrono::seconds(2), 300};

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
    /// The terminal clients of a shared Codex app-server, and when a terminal
    /// was last typed into.
    ServerClients serverClients;
    TerminalLastInput terminalLastInput;
    /// Codex only: the ChatGPT desktop app's live reviewer of a session, and
    /// whether that app can be answered through now.
    LiveApprovalRoute liveApprovalRoute;
    HostCanAnswerApprovals hostCanAnswerApprovals;

    /// Registers the adapter as the answer resolver of its namespace. The
    /// adapter must be owned by a shared pointer.
    void start();

    // The gateway's entry points.
    /// Applies one hook event to its session's card.
    void apply(const HookEvent& event) override;
    /// Takes a held request in: releases it, routes it or shows it.
    void receive(std::shared_ptr<PendingDecision> decision) override;
    /// Lets the agent ask in its own window; the ask stays on the card, not
    /// live (a ChatGPT-hosted session's ask leaves it instead).
    void handBack(std::shared_ptr<PendingDecision> decision, const std::string& sessionID,
                  bool automatic, const std::string& reason) override;
    void stop() override;
    std::vector<HeldRequests> heldRequests() const override;
    SessionStore& store() const override { return store_; }
    bool turnWaitsOnHook() const override { return profile_->turnWaitsOnHook(); }
    double answerWindow() const override { return static_cast<double>(answerWindowLength.count()); }

    // Answering.
    ActionDispatcher::DecisionOutcome resolveDecision(
        const ActionDispatcher::Control& control, const std::string& sessionID,
        const std::optional<std::string>& requestID) override;
    void userIsLookingAtHost(const std::string& sessionID) override;
    /// The bridge says that the session's call was answered in the terminal:
    /// releases the request of that call (else the first live one). Whether
    /// one was released.
    bool releaseAnsweredElsewhere(const std::string& sessionID,
                                  const std::optional<std::string>& toolUseID);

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

    /// At most the first (last) `count` characters of `text`, for diagnostics;
    /// never cuts a UTF-8 sequence.
    static std::string leadingChars(std::string_view text, std::size_t count);
    static std::string trailingChars(std::string_view text, std::size_t count);

    // Held requests on the card.

    /// What the card shows for a request.
    SessionStatus askStatus(const HookEvent& event) const;
    /// The one-line activity for a request.
    std::optional<std::string> askActivity(const HookEvent& event) const;
    /// Whether the card may offer the agent's suggested rules as an "always"
    /// grant: the engine forwards them, and they are a JSON array of objects
    /// that is not empty.
    bool offersStandingRules(const HookEvent& event) const;
    /// The event's Claude desktop ask when its session runs in that app.
    std::optional<ClaudeDesktopAsk> desktopAsk(const HookEvent& event) const;
    PendingAsk ask(const PendingDecision& decision, const Session& session) const;
    /// Remembers a call the user denied, for 120 s.
    void recordDenial(const HookEvent& event, const std::string& sessionID, Date now);
    /// Whether the same call was denied less than 120 s before `now`.
    bool wasJustDenied(const HookEvent& event, const std::string& sessionID, Date now) const;

    // Notifications, desktop hosts, tool calls, turn endings, idle inference
    // and subagents: HookAdapterNotifications.cpp, HookAdapterDesktopHosts.cpp,
    // HookAdapterTools.cpp, HookAdapterTurns.cpp, HookAdapterInference.cpp and
    // HookAdapterSubagents.cpp.

    /// Most open tool calls remembered per session, newest kept.
    static constexpr std::size_t openToolCallLimit = 64;
    /// A call counted in flight for longer than this is presumed lost.
    static constexpr std::chrono::seconds lostToolCallAge{1800};
    /// CPU time a watched process may spend while the idle timer runs and
    /// still count as idle.
    static constexpr std::uint64_t busyCPUThreshold = 20'000'000;
    /// The start of a tool result confirming that a next-step box was shown.
    static constexpr std::string_view shownNextStepMarker = "Shown in the next-step box.";
    /// The prompt tags that mark a prompt put into the session by the agent's
    /// own tooling rather than typed, in the order they are tried.
    static const std::vector<std::string>& injectedPromptTags();

    /// The tool a permission message names ("Tool X requires …", "… to use
    /// X"); nothing when it names none.
    static std::optional<std::string> toolName(std::string_view fromPermissionMessage);
    /// Whether the prompt was put into the session by the agent's tooling.
    static bool isInjectedPrompt(const std::optional<std::string>& prompt);
    /// Two events are about the same call: same agent, tool and tool detail.
    static bool sameCall(const HookEvent& one, const HookEvent& other);
    /// The tool call a held request waits on: its own id, else the newest
    /// open call that is the same call.
    static std::optional<std::string> gatedCall(const HookEvent& event,
                                                const HookSessionState& held);

    // Transcripts, housekeeping, restore after launch and enrichment.

    /// How often the clean-up tick sweeps the store; every tenth tick also
    /// heals the engine's hook entries.
    static constexpr std::chrono::seconds cleanupInterval{60};
    static constexpr int healPeriod = 10;
    /// Age after which a session that was never admitted counts as stale.
    static constexpr std::chrono::seconds neverAdmittedAge{300};
    /// How long a recovering card waits for its first transcript reading.
    static constexpr std::chrono::seconds recoveryGrace{30};
    /// How far back the engine's own records are asked for sessions.
    static constexpr std::chrono::seconds recoveryLookBack{1800};
    /// A running turn whose last activity is older is not taken as running.
    static constexpr std::chrono::seconds runningTurnFreshness{1800};

    /// Called after a heal rewrote the engine's hook entries; the
    /// application sets it to refresh the integration health it shows.
    std::function<void()> refreshIntegrationHealth;

    /// Follows the transcripts of this engine's restored sessions again,
    /// drops the ones whose transcript is gone or that the engine ran for
    /// itself, and takes up the engine's recent sessions. Once after launch.
    void resumeRestoredSessions();
    /// Creates cards for sessions found in the engine's own records and
    /// follows their transcripts.
    void recover(const std::vector<RecoveredSessionRecord>& records);
    /// Asks the engine's index for the session's title, at most once at a
    /// time, until one is found.
    void resolveSessionTitleIfNeeded(const std::string& sessionID);

  private:
    // Intake.
    /// One approval-route look-up in progress.
    struct RouteLookup {
        std::shared_ptr<PendingDecision> decision;
        std::string sessionID;
        bool hosted = false;
        ApprovalRouteQuery query;
        EngineProfile::ApprovalRouteProvider provider;
        int attempts = 1;
        int made = 0;
    };
    void askRoute(std::shared_ptr<RouteLookup> lookup);
    void route(const std::shared_ptr<PendingDecision>& decision,
               EngineProfile::ApprovalRouteProvider provider);
    void finishRouting(const std::shared_ptr<PendingDecision>& decision,
                       const std::string& sessionID, ApprovalRoute route, bool hosted);
    void dispatch(const std::shared_ptr<PendingDecision>& decision, ApprovalRoute route,
                  bool hosted, const std::string& source);
    /// Whether the store holds the session bound to ChatGPT's Codex app.
    bool isHosted(const std::string& sessionID) const;

    // Held requests on the card.
    void present(const std::shared_ptr<PendingDecision>& decision);
    /// Sends the card the session's held requests as its asks.
    void syncAsks(const std::string& sessionID, std::optional<SessionStatus> next,
                  std::optional<std::string> lastActivity);

    // Ending a request without an answer.
    void release(const std::vector<std::shared_ptr<PendingDecision>>& decisions,
                 const std::string& sessionID, std::optional<SessionStatus> next,
                 std::optional<std::string> lastActivity, const std::string& reason);
    void releaseAllDecisions(const std::string& sessionID, const std::string& reason);
    void hookWentAway(const std::shared_ptr<PendingDecision>& decision);

    // Answers.
    std::optional<nlohmann::json> grantRules(const HookEvent& event,
                                             ActionDispatcher::GrantScope scope) const;
    std::optional<nlohmann::json> answerInput(
        const HookEvent& event, const std::vector<std::vector<std::int64_t>>& selections) const;

    // Event application by name.
    void applyUserPromptSubmit(const HookEvent& event, const std::string& sessionID);
    void applyPreToolUse(const HookEvent& event, const std::string& sessionID);
    void applyPostToolUse(const HookEvent& event, const std::string& sessionID);
    void applySessionEnd(const HookEvent& event, const std::string& sessionID);
    void applySubagentStart(const HookEvent& event, const std::string& sessionID);
    void applySubagentStop(const HookEvent& event, const std::string& sessionID);
    void applyInterrupt(const HookEvent& event, const std::string& sessionID);
    /// The stored session, or null.
    const Session* storedSession(const std::string& sessionID) const;

    // Steps of event application carried out by the adapter's other aspects
    // (tools, turns, notifications, desktop hosts, subagents, transcripts,
    // enrichment); each leaves the card as it is until its aspect acts.
    void bindServerClient(const HookEvent& event);
    void ensureTailer(const HookEvent& event);
    void resolveProvenanceIfNeeded(const std::string& sessionID);
    void resolveCheckoutIfNeeded(const std::string& sessionID);
    void resolveDesktopSessionIfNeeded(const std::string& sessionID);
    void trackToolCall(const HookEvent& event);
    void applyPlanUpdate(const HookEvent& event);
    void openTool(const std::string& sessionID);
    void closeTool(const std::string& sessionID);
    void closeAllTools(const std::string& sessionID);
    void recordNextStepIfShown(const HookEvent& event);
    std::optional<std::string> takeHelperJob(const std::string& sessionID,
                                             const std::optional<std::string>& type);
    void applyPermissionState(const HookEvent& event);
    void applyNotification(const HookEvent& event);
    void releaseAnsweredInHost(const HookEvent& startedBy);
    bool answersHostPrompt(const HookEvent& event);
    void raiseDesktopWaitIfNeeded(const HookEvent& event);
    void holdForDesktop(const std::shared_ptr<PendingDecision>& decision);
    bool recordSubagentActivity(const HookEvent& event);
    void scheduleSubagentSweep(const std::string& sessionID, const std::string& reason);
    void applyStop(const HookEvent& event);
    void endTurnAsFailed(const std::string& sessionID, const std::optional<std::string>& turnID,
                         const std::optional<std::string>& error, bool quietly);
    void endTurnRequests(const std::string& sessionID);
    void armIdleDoneIfNeeded(const std::string& sessionID);

    // Tool calls, idle inference and subagents (beyond the steps above).
    /// Whether a call is counted in flight; gives up on one open too long.
    bool hasToolInFlight(const std::string& sessionID, Date now);
    void invalidateIdleDoneTimer(const std::string& sessionID);
    /// The idle timer fired: marks the turn done, removes a card whose
    /// process is gone, or re-arms while a tool or the process is busy.
    void markIdleSessionDone(const std::string& sessionID);
    void retireSilentSubagents(const std::string& sessionID, Date since, const std::string& reason);

    // Transcripts, housekeeping, restore after launch and enrichment.
    /// Starts a follower of `path` for the session unless it has one.
    void attachTailer(const std::string& sessionID, const std::string& path);
    void applyTranscript(const TranscriptSnapshot& snapshot, const std::string& sessionID);
    /// Merges the sessions Claude's desktop app made by rewinding into this one.
    void foldRewoundSessions(const std::string& sessionID, const std::string& localID);
    /// The main agent's held requests (no subagent asked them).
    std::vector<std::shared_ptr<PendingDecision>> mainAgentDecisions(
        const std::string& sessionID) const;
    void scheduleCleanupTick();
    void sweepStaleSessions(Date now);
    void removeSwept(const std::string& sessionID);
    void healHooksIfNeeded();
    void dropRestoredHelperSessions();
    void recoverEngineSessions();
    void beginRecovery(const std::string& sessionID);
    void applyRecovery(const TranscriptSnapshot& snapshot, const std::string& sessionID);
    /// Whether the state under the key is still the one with that serial.
    bool holdsState(const std::string& sessionID, std::uint64_t serial) const;
    /// Whether some request of the session still waits on its helper.
    bool holdsOpenDecision(const std::string& sessionID) const;
    /// Pending ends of recovery graces.
    std::vector<TimerHandle> recoveryTimers_;

    SessionStore& store_;
    AgentEngine engine_;
    std::shared_ptr<const EngineProfile> profile_;
    UserDefaults& defaults_;
    std::shared_ptr<RunningApplications> applications_;
    std::map<std::string, std::unique_ptr<HookSessionState>> states_;
    std::map<std::string, std::optional<std::string>> nestedRuns_;
    TimerHandle cleanupTimer_;
    int cleanupTicks_ = 0;
    /// A heal runs in the background: the next tenth tick does not start another.
    bool healing_ = false;
    GitCheckoutCache checkouts_;
    ContextLimits contextLimits_;
    std::vector<TimerHandle> graceTimers_;
    /// Pauses between approval-route look-ups.
    std::vector<TimerHandle> routeTimers_;
    /// Removals of ended cards, due after `endedLinger`.
    std::vector<TimerHandle> endedTimers_;
    WeakSelf<HookAdapter> self_{this};
};

}  // namespace brimlatch
