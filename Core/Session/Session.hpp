// One watched agent session: which agent runs it, where, what it is doing and
// waiting for, and the card its visible status is projected from. The same
// record is the element of the saved-sessions file.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Agents/AgentCapabilities.hpp"
#include "Core/Agents/AgentKind.hpp"
#include "Core/Payload/NextStepBox.hpp"
#include "Core/Payload/TaskPlan.hpp"
#include "Core/Session/CardState.hpp"
#include "Core/Session/ContextUsage.hpp"
#include "Core/Session/FileChange.hpp"
#include "Core/Session/PendingAsk.hpp"
#include "Core/Session/PromptCache.hpp"
#include "Core/Session/SessionStatus.hpp"
#include "Core/Session/SubagentRun.hpp"
#include "Core/Session/TerminalBinding.hpp"
#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct Session {
    /// Why a card is adopted, which decides how the two clocks move.
    struct CardTiming;

    /// One particular finish of a session, so that a finish the user has seen
    /// can be told from a later one.
    struct FinishMark {
        struct Done {
            Date at;
            friend bool operator==(const Done&, const Done&) = default;
        };
        struct Failure {
            std::string key;
            friend bool operator==(const Failure&, const Failure&) = default;
        };
        std::variant<Done, Failure> value;

        static FinishMark done(Date at) { return {Done{at}}; }
        static FinishMark failure(std::string key) { return {Failure{std::move(key)}}; }
        friend bool operator==(const FinishMark&, const FinishMark&) = default;
    };

    enum class Readness { unread, read };

    /// The engine's namespace, a colon and the agent's own session identifier.
    std::string id;
    AgentKind agent = AgentKind::claudeCode;
    /// The working folder, or "unknown".
    std::string cwd;
    /// Projected from `card`.
    SessionStatus status;
    std::optional<std::string> lastActivity;
    Date startedAt;
    Date updatedAt;
    TerminalBinding terminal;
    std::optional<std::string> transcriptPath;
    std::optional<std::string> permissionMode;
    std::optional<bool> autoModeSeen;
    bool autoApprovePermissions = false;
    /// Projected from `card`.
    std::optional<std::string> pendingRequestID;
    /// Projected from `card`.
    std::optional<std::vector<PendingAsk>> pendingAsks;
    /// Since when the session has been waiting for the user.
    std::optional<Date> attentionSince;
    /// Since when the status has been in its present group.
    std::optional<Date> statusSince;
    std::optional<std::vector<FileChange>> turnFiles;
    std::optional<ContextUsage> context;
    std::optional<PromptCache> promptCache;
    std::optional<std::string> detectedName;
    std::optional<AgentBrand> detectedBrand;
    /// The other machine, for sessions followed over ssh.
    std::optional<std::string> machine;
    std::optional<std::int64_t> remotePID;
    std::optional<std::string> aiTitle;
    std::optional<std::string> harnessVersion;
    std::optional<std::string> harnessEntrypoint;
    std::vector<SubagentRun> runningSubagents;
    std::int64_t subagentsDone = 0;
    std::optional<TaskPlan> plan;
    /// Agent runs folded in from another source rather than reported as its own.
    std::optional<std::vector<SubagentRun>> foldedAgents;
    std::optional<std::string> firstPrompt;
    /// Copied from `card`.
    std::optional<Date> doneSeenAt;
    /// Set once the store admitted the session.
    std::optional<Date> admittedAt;
    std::optional<bool> awaitsFirstActivity;
    std::optional<std::string> desktopLocalID;
    /// Copied from `card`.
    std::optional<NextStepBox> nextStep;
    std::optional<std::string> gitBranch;
    std::optional<bool> isLinkedWorktree;
    std::optional<CardState> card;

    friend bool operator==(const Session&, const Session&) = default;

    // Adopting the card (the store calls this after building or moving it).

    /// Writes the card and its projection into the session and moves
    /// `attentionSince` and `statusSince` by `timing`. Never touches `updatedAt`.
    void adopt(const CardState& card, Date at, const CardTiming& timing);
    std::optional<FinishMark> finishMark() const;
    std::optional<Readness> readness() const;
    bool isAdmitted() const { return admittedAt.has_value(); }
    /// The copy written to disk: the card's projection with its live parts
    /// (asks, request, host prompt, failure) removed.
    Session preparedForDisk() const;

    // Display facts.

    std::string displayTitle() const;
    /// With `disambiguating`, a folder title gets " · " and the git branch.
    std::string displayTitle(bool disambiguating) const;
    std::optional<std::string> folderSubtitle() const;
    std::string projectName() const;
    std::string hostName() const;
    /// "in <host>", or "on <machine>" for remote sessions.
    std::string hostPlace() const;
    bool isClaudeDesktopHosted() const;
    std::optional<std::string> claudeDesktopHostSessionID() const;
    std::optional<AgentBrand> brand() const;
    AgentCapabilities capabilities() const;

    /// Whether an answer for `requestID` (or the pending request) may be sent now.
    bool canAnswer(const std::optional<std::string>& requestID) const;
    /// Live permission asks that may be answered together (never plan approvals).
    std::vector<PendingAsk> bulkAnswerableAsks() const;
    /// The ask the card mentions quietly while the session is busy or resting.
    std::optional<PendingAsk> quietAsk() const;
    /// The label of the subagent that raised `ask`.
    std::optional<std::string> helperLabel(const PendingAsk& forAsk) const;
};

struct Session::CardTiming {
    enum class Kind {
        /// The card was built from a record by claim; `previous` is the record
        /// it replaces (null for a session the store did not hold).
        claim,
        /// The card took an event that counts as the agent's activity.
        transition,
        /// The card took `scheduledTurn`, `unread` or `read`.
        look,
        /// Saved sessions are being restored.
        restore,
    };

    Kind kind = Kind::transition;
    /// Only for `claim`; must outlive the `adopt` call.
    const Session* previous = nullptr;

    static CardTiming claim(const Session* previous) { return {Kind::claim, previous}; }
    static CardTiming transition() { return {Kind::transition, nullptr}; }
    static CardTiming look() { return {Kind::look, nullptr}; }
    static CardTiming restore() { return {Kind::restore, nullptr}; }
};

std::size_t hashValue(const Session::FinishMark& value);

void to_json(nlohmann::json& j, const Session& value);
void from_json(const nlohmann::json& j, Session& value);

}  // namespace brimlatch

template <>
struct std::hash<brimlatch::Session::FinishMark> {
    std::size_t operator()(const brimlatch::Session::FinishMark& v) const { return hashValue(v); }
};
