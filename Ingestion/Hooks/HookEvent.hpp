// One hook envelope from the hook helper, read into a typed value. Reading is
// where the agents' differences are flattened: every engine's own event names
// map onto fifteen canonical names, Cursor's shell and tool-server requests
// become ordinary tool calls, and tool details, plan changes and desktop asks
// are interpreted once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Payload/TaskPlan.hpp"
#include "Core/Payload/ToolDetail.hpp"
#include "Core/Session/ClaudeDesktopAsk.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct HookEvent {
    enum class Name {
        sessionStart,
        userPromptSubmit,
        preToolUse,
        postToolUse,
        postToolUseFailure,
        permissionRequest,
        notification,
        stop,
        stopFailure,
        sessionEnd,
        subagentStart,
        subagentStop,
        preCompact,
        postCompact,
        interrupt,
    };

    Name name = Name::sessionStart;
    std::string sessionID;
    std::optional<std::string> transcriptPath;
    std::optional<std::string> cwd;
    std::optional<std::string> toolName;
    std::optional<std::string> activity;
    std::optional<ToolDetail> tool;
    std::optional<std::string> notificationMessage;
    std::optional<std::string> notificationType;
    std::optional<std::string> prompt;
    std::optional<std::string> permissionMode;
    std::optional<std::string> tty;
    std::optional<std::int64_t> ttyOwnerPID;
    std::vector<std::int64_t> ancestorPIDs;
    std::optional<std::int64_t> sharedServerPID;
    std::optional<Date> receivedAt;
    std::optional<std::string> decisionID;
    std::string engine = "claude";
    std::map<std::string, std::string> terminalEnv;
    /// The tool input's "questions" as compact JSON bytes.
    std::optional<std::string> rawQuestionsJSON;
    std::optional<std::string> agentID;
    std::optional<std::string> agentType;
    std::optional<std::string> rawPlan;
    std::optional<TaskPlan::Update> planUpdate;
    /// The payload's "permission_suggestions" as compact JSON bytes.
    std::optional<std::string> permissionSuggestionsJSON;
    std::optional<std::string> lastAssistantMessage;
    bool reportsLastAssistantMessage = false;
    bool stopHookActive = false;
    std::optional<std::string> stopReason;
    std::optional<std::string> turnError;
    std::optional<std::string> promptID;
    std::optional<std::string> turnID;
    std::optional<std::string> toolUseID;
    std::optional<ClaudeDesktopAsk> desktopAsk;
    std::optional<std::string> toolResponseText;

    /// Reads one envelope; nothing for bytes that are not an envelope of an
    /// event the engine is known to send. Never throws.
    static std::optional<HookEvent> parse(std::string_view bytes);

    /// The canonical name of an engine's own event name; engines compare exactly.
    static std::optional<Name> canonical(std::string_view engine, std::string_view raw);

    /// Stop reasons, lower-cased, that mean the turn was cut short.
    static const std::set<std::string, std::less<>>& abortedReasons();

    /// A Claude Code session that runs with nobody attending it (but not a
    /// background or daemon session).
    bool isUnattendedRun() const;
    /// The stop ended an interrupted turn rather than a finished one.
    bool turnWasInterrupted() const;
};

/// The wire name ("PermissionRequest").
std::string_view rawValue(HookEvent::Name name);
/// The name of exactly one of the fifteen wire names, case-sensitive.
std::optional<HookEvent::Name> hookEventName(std::string_view rawValue);

}  // namespace brimlatch
