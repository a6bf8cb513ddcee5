// The hook adapter's working state for one session: its transcript follower,
// its held permission requests, its open tool calls and subagents, its timers
// and how far its transcript has been taken in. Created on the session's
// first need, closed when the adapter forgets the session. Main actor only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Payload/NextStepBox.hpp"
#include "Core/Payload/ToolDetail.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Ingestion/Hooks/HookEvent.hpp"
#include "Ingestion/Hooks/PendingDecision.hpp"
#include "Ingestion/Transcripts/TranscriptSnapshot.hpp"
#include "Ingestion/Transcripts/TranscriptTailer.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

/// A tool call the user denied, remembered to tell a repeated request.
struct DeniedCall {
    /// The subagent that asked; nothing for the main agent.
    std::optional<std::string> agentID;
    std::optional<std::string> toolName;
    std::optional<ToolDetail> tool;
    Date at;

    friend bool operator==(const DeniedCall&, const DeniedCall&) = default;
};

class HookSessionState {
  public:
    /// How far the transcript has been taken in: the last snapshot and the
    /// counts of its items already applied.
    struct TranscriptProgress {
        std::optional<TranscriptSnapshot> snapshot;
        std::optional<std::int64_t> generation;
        std::int64_t toolResults = 0;
        std::int64_t assistantTexts = 0;
        std::int64_t turnAborts = 0;
        std::int64_t turnFailures = 0;
    };

    /// The purpose of a helper-agent call waiting for its subagent to start.
    struct HelperJob {
        std::string type;
        std::string job;
        friend bool operator==(const HelperJob&, const HelperJob&) = default;
    };

    /// Most tool-use identifiers remembered, and most helper jobs waiting.
    static constexpr std::size_t recentCallLimit = 512;
    static constexpr std::size_t helperJobLimit = 16;

    HookSessionState();
    HookSessionState(const HookSessionState&) = delete;
    HookSessionState& operator=(const HookSessionState&) = delete;

    std::unique_ptr<TranscriptTailer> tailer;
    /// Held requests shown, or waiting to be shown, on the card.
    std::vector<std::shared_ptr<PendingDecision>> decisions;
    /// Held requests whose approval route is still being looked up.
    std::vector<std::shared_ptr<PendingDecision>> routing;
    std::vector<HookEvent> openToolCalls;
    std::vector<std::string> recentCallIDs;
    std::optional<HookEvent> lastToolStart;
    std::optional<HookEvent> hostPromptCall;
    TimerHandle idleDoneTimer;
    std::optional<std::uint64_t> cpuAtArming;
    std::int64_t toolsInFlight = 0;
    std::optional<Date> toolInFlightSince;
    std::optional<std::string> lastAssistantText;
    std::optional<std::string> turnAssistantText;
    std::optional<NextStepBox> pendingNextStep;
    std::optional<std::string> verbatimPlan;
    std::map<std::string, Date> subagentSeenAt;
    std::set<std::string> countedSubagents;
    std::vector<HelperJob> helperJobs;
    TimerHandle subagentSweep;
    std::vector<DeniedCall> recentDenials;
    /// When the shared-server client binding was last checked.
    std::optional<Instant> serverClientCheckedAt;
    bool recovering = false;
    bool indexResolving = false;
    bool desktopResolving = false;
    bool titleResolving = false;
    bool titleResolved = false;
    TranscriptProgress transcript;
    std::optional<std::int64_t> contextMaxTokens;

    // Identity for late answers (look-ups, recovery grace): a state made
    // after another was forgotten may take its address, never its serial.
    /// Unique among the states made in this process.
    const std::uint64_t serial;

    /// Stops the follower and the timers, then lets every held request go
    /// (shown ones first) so that each agent asks in its own terminal, and
    /// empties both lists. Nothing else is reset.
    void close();
};

}  // namespace brimlatch
