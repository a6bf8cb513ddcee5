// Codex's profile: the hook-output decision form with grant rules, the
// session index for titles, the state database for real and helper threads
// and for recovery, the rollout for approval routes, and the never-ask policy
// in which it approves by itself. Runs inside other agents are hidden.
#pragma once

#include <filesystem>

#include "Adapters/Engines/EngineProfile.hpp"

namespace brimlatch {

struct CodexThread;

struct CodexEngineProfile : EngineProfile {
    std::string decideEventName = "PermissionRequest";
    bool supportsApprove = true;
    bool supportsAnswer = true;
    bool forwardsUpdatedPermissionsFlag = true;
    bool promptWaitsForHookFlag = true;
    bool turnWaitsOnHookFlag = false;
    bool transcriptIsNamedAfterSessionFlag = true;
    bool hidesRunsInsideOtherAgentsFlag = true;

    HookInstallTarget installTarget() const override;
    TranscriptFold::Parse transcriptLineParser() const override;
    TitleProvider sessionTitleProvider() const override;
    SessionTest sessionIndexProvider() const override;
    SessionTest helperSessionProvider() const override;
    TranscriptFold::TurnClock turnActivityClock() const override;
    TranscriptFold::Read transcriptLineReader() const override;
    RecentSessionsProvider recentSessionsProvider() const override;
    ApprovalRouteProvider approvalRouteProvider() const override;
    bool forwardsUpdatedPermissions() const override { return forwardsUpdatedPermissionsFlag; }
    bool promptWaitsForHook() const override { return promptWaitsForHookFlag; }
    bool turnWaitsOnHook() const override { return turnWaitsOnHookFlag; }
    bool transcriptIsNamedAfterSession() const override {
        return transcriptIsNamedAfterSessionFlag;
    }
    bool hidesRunsInsideOtherAgents() const override { return hidesRunsInsideOtherAgentsFlag; }
    std::optional<std::string> autoMode(const HookEvent& event) const override;

    /// Whether Codex runs the thread for its own purposes: a helper thread
    /// source, or a JSON source that names a subagent.
    static bool isHelperThread(const CodexThread& thread);
    /// The thread checks against one database: nothing without a thread.
    static std::optional<bool> isHelperSession(const std::string& sessionID,
                                               const std::filesystem::path& databaseURL);
    /// The title recorded for the session in the index file at `indexURL`.
    static std::optional<std::string> title(const std::string& sessionID,
                                            const std::filesystem::path& indexURL);
};

}  // namespace brimlatch
