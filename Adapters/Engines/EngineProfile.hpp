// What differs between the hook engines that one hook adapter serves: where
// the hook entries live, how transcripts are read, where titles, indexes and
// desktop sessions are found, who answers approvals, a set of behaviour
// flags, the automatic-approval mode an agent may be in, and the exact bytes
// of the decisions that go back to a waiting agent. Profiles hold no state
// and may be asked anything at any time on the main actor; the functions
// they hand out read files or databases on the caller's thread.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Ingestion/Approvals/ApprovalRoute.hpp"
#include "Ingestion/Hooks/HookEvent.hpp"
#include "Ingestion/Indexes/RecoveredSessionRecord.hpp"
#include "Ingestion/Install/HookInstallTarget.hpp"
#include "Ingestion/Transcripts/TranscriptFold.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

class EngineProfile {
  public:
    using TitleProvider = std::function<std::optional<std::string>(const std::string& sessionID)>;
    using SessionTest = std::function<bool(const std::string& sessionID)>;
    using RecentSessionsProvider = std::function<std::vector<RecoveredSessionRecord>(Date since)>;
    using ApprovalRouteProvider =
        std::function<std::optional<ApprovalRoute>(const ApprovalRouteQuery& query)>;

    virtual ~EngineProfile() = default;

    /// The engine's hook installation target.
    virtual HookInstallTarget installTarget() const = 0;
    /// Parses one transcript line; empty when the engine's transcripts are not read.
    virtual TranscriptFold::Parse transcriptLineParser() const { return {}; }
    /// The session's title from the engine's own index.
    virtual TitleProvider sessionTitleProvider() const { return {}; }
    /// Whether the engine's records know the session as a real, top-level one.
    virtual SessionTest sessionIndexProvider() const { return {}; }
    /// Whether the engine started the session for its own purposes.
    virtual SessionTest helperSessionProvider() const { return {}; }
    /// Transcript names carry the session identifier.
    virtual bool transcriptIsNamedAfterSession() const { return false; }
    /// A session run inside another agent's tool call is not shown.
    virtual bool hidesRunsInsideOtherAgents() const { return false; }
    /// A session made by a SessionStart waits for its first activity.
    virtual bool waitsForFirstActivity() const { return false; }
    /// The desktop application's local session identifier of a session.
    virtual TitleProvider desktopSessionProvider() const { return {}; }
    /// The time of a turn event in a transcript line.
    virtual TranscriptFold::TurnClock turnActivityClock() const { return {}; }
    /// The parser and the turn clock as one read of each line, where the
    /// engine has one; empty otherwise.
    virtual TranscriptFold::Read transcriptLineReader() const { return {}; }
    /// Sessions active since a moment, for recovery after a launch.
    virtual RecentSessionsProvider recentSessionsProvider() const { return {}; }
    /// Who answers a held approval.
    virtual ApprovalRouteProvider approvalRouteProvider() const { return {}; }
    /// The engine reports no reliable turn end; quiet time ends a turn.
    virtual bool infersDoneWhenIdle() const { return false; }
    /// An allow may send grant rules back.
    virtual bool forwardsUpdatedPermissions() const { return false; }
    /// The agent's own prompt waits for the hook's answer.
    virtual bool promptWaitsForHook() const { return false; }
    /// The agent's turn blocks while its hook waits, with no prompt of its own.
    virtual bool turnWaitsOnHook() const { return false; }
    /// The decide hook runs in every approval mode.
    virtual bool decideFiresInEveryMode() const { return false; }
    /// The tool call starts only once approved.
    virtual bool startsCallOnceApproved() const { return false; }

    /// The automatic-approval mode the agent is in at this event, by name.
    virtual std::optional<std::string> autoMode(const HookEvent& event) const;
    /// The allow decision's bytes; empty for no decision.
    virtual std::string encodeAllow(const std::optional<nlohmann::json>& updatedInput,
                                    const std::optional<nlohmann::json>& updatedPermissions) const;
    /// The deny decision's bytes; empty for no decision.
    virtual std::string encodeDeny(const std::string& message) const;

    /// Whether an agent-supplied session identifier can name one file or one
    /// row: not empty, no "/", no "..", no NUL. Identifiers from hook input
    /// end up in paths, so anything else is refused before a look-up.
    static bool namesOneSession(std::string_view sessionID);

  protected:
    EngineProfile() = default;
    EngineProfile(const EngineProfile&) = default;
    EngineProfile& operator=(const EngineProfile&) = default;

    /// "mode" names the automatic mode `name` when the event's permission
    /// mode is exactly `mode`.
    static std::optional<std::string> modeRule(const HookEvent& event, std::string_view mode,
                                               std::string_view name);
};

/// The hook-output form shared by Claude Code, Codex and the catalogue agents.
namespace HookOutputForm {
std::string allow(const std::optional<nlohmann::json>& updatedInput,
                  const std::optional<nlohmann::json>& updatedPermissions);
std::string deny(const std::string& message);
}  // namespace HookOutputForm

}  // namespace brimlatch
