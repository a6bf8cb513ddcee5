// The display facts of a session that cards, the list, the bar and the answer
// routing share.
#include <algorithm>

#include "Core/Session/Session.hpp"
#include "Core/Session/SubagentDisplay.hpp"
#include "Core/Text/LastPathComponent.hpp"

namespace brimlatch {

namespace {

// Stands in `cwd` for a folder that is not known, so it must be tested before the path is cut into
// a folder name.
constexpr std::string_view kUnknownFolder = "unknown";
constexpr std::string_view kClaudeDesktopBundleID = "com.anthropic.claudefordesktop";

// Gives the part before the first colon: "remote:42" yields "remote". An id without a colon is
// returned whole. The result views the caller's string and must not outlive it.
std::string_view idNamespace(std::string_view id) {
    auto colon = id.find(':');
    return colon == std::string_view::npos ? id : id.substr(0, colon);
}

// Treats an empty text like a missing one, so that a blank title, branch or application name falls
// through to the next choice.
bool nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

std::string folderName(const std::string& cwd) {
    return std::string(lastPathComponent(cwd));
}

}  // namespace

std::string Session::projectName() const {
    return cwd == kUnknownFolder ? "No folder" : folderName(cwd);
}

// The AI title wins over the folder name.
std::string Session::displayTitle() const {
    if (nonEmpty(aiTitle))
        return *aiTitle;
    return projectName();
}

std::string Session::displayTitle(bool disambiguating) const {
    // The branch is added only to a folder title: folder "app" on branch "main" becomes "app ·
    // main", while a session with an AI title keeps that title unchanged.
    if (disambiguating && !nonEmpty(aiTitle) && nonEmpty(gitBranch)) {
        return projectName() + " \u00b7 " + *gitBranch;
    }
    return displayTitle();
}

// Gives nothing for an unknown folder, where `projectName` gives a placeholder text.
std::optional<std::string> Session::folderSubtitle() const {
    if (cwd == kUnknownFolder)
        return std::nullopt;
    return folderName(cwd);
}

std::string Session::hostName() const {
    // Tested first, so a remote session is named after its machine even when a terminal
    // application is known.
    if (idNamespace(id) == "remote")
        return machine ? *machine : "the other machine";
    if (nonEmpty(terminal.appName))
        return *terminal.appName;
    // Reached only without an application name, so a known name wins over the desktop app.
    if (isClaudeDesktopHosted())
        return "Claude";
    return "the terminal";
}

std::string Session::hostPlace() const {
    return (idNamespace(id) == "remote" ? "on " : "in ") + hostName();
}

bool Session::isClaudeDesktopHosted() const {
    if (agent != AgentKind::claudeCode)
        return false;
    // The terminal application, when known, settles it: a Claude Code started
    // by the desktop app inside a terminal still runs in that terminal.
    if (terminal.bundleID)
        return *terminal.bundleID == kClaudeDesktopBundleID;
    // Without a bundle identifier, the environment of the terminal is asked first and the reported
    // entrypoint second; either one is enough.
    auto entry = terminal.env.find("CLAUDE_CODE_ENTRYPOINT");
    if (entry != terminal.env.end() && entry->second == "claude-desktop")
        return true;
    return harnessEntrypoint == "claude-desktop";
}

// Gives an identifier only for sessions hosted by the desktop app, and only one in the expected
// local form.
std::optional<std::string> Session::claudeDesktopHostSessionID() const {
    if (!isClaudeDesktopHosted())
        return std::nullopt;
    auto entry = terminal.env.find("CLAUDE_CODE_HOST_SESSION_ID");
    if (entry == terminal.env.end())
        return std::nullopt;
    const std::string& value = entry->second;
    constexpr std::string_view prefix = "local_";
    // The size test demands something after the prefix: "local_7" is returned whole, prefix
    // included, while "local_" alone gives nothing.
    if (value.size() > prefix.size() && value.compare(0, prefix.size(), prefix) == 0)
        return value;
    return std::nullopt;
}

// Agents with a kind of their own have a fixed brand, and `detectedBrand` is ignored for them.
std::optional<AgentBrand> Session::brand() const {
    switch (agent) {
        case AgentKind::claudeCode:
            return AgentBrand::claude;
        case AgentKind::codex:
            return AgentBrand::codex;
        case AgentKind::cursor:
            return AgentBrand::cursor;
        case AgentKind::gemini:
            return AgentBrand::gemini;
        case AgentKind::qwen:
            return AgentBrand::qwen;
        case AgentKind::opencode:
            return AgentBrand::opencode;
        // These kinds cover many agents, so the brand is whatever was detected, which may be
        // nothing.
        case AgentKind::hookAgent:
        case AgentKind::detected:
            return detectedBrand;
    }
    return detectedBrand;
}

// The flags are given by position, so their order has to match `AgentCapabilities`.
AgentCapabilities Session::capabilities() const {
    switch (agent) {
        case AgentKind::claudeCode:
        case AgentKind::codex:
        case AgentKind::cursor:
        case AgentKind::opencode:
            return {true, true, true, true, true};
        case AgentKind::qwen:
            return {true, true, true, false, true};
        case AgentKind::gemini:
        case AgentKind::hookAgent:
        case AgentKind::detected:
            return {true, false, false, false, true};
    }
    return {true, false, false, false, true};
}

// The status is checked first, so a prompt waiting in the host application is refused whatever the
// request, and even a demo session has to be asking.
bool Session::canAnswer(const std::optional<std::string>& requestID) const {
    if (!status.isAnswerableAsk())
        return false;
    if (id.rfind("intro-", 0) == 0)
        return true;  // demo sessions accept every answer
    // A caller that names no request means the pending one; when that is missing too, there is
    // nothing to answer.
    const std::optional<std::string>& wanted = requestID ? requestID : pendingRequestID;
    if (!wanted)
        return false;
    if (pendingRequestID && *pendingRequestID == *wanted)
        return true;
    if (!pendingAsks)
        return false;
    // Any other request must be among the pending asks and still live. The pending request itself
    // was accepted above without this test.
    return std::any_of(pendingAsks->begin(), pendingAsks->end(),
                       [&](const PendingAsk& ask) { return ask.id == *wanted && ask.isLive; });
}

// Keeps the order of the pending asks. Given a live permission, a live question and a live plan
// approval, only the first is returned.
std::vector<PendingAsk> Session::bulkAnswerableAsks() const {
    std::vector<PendingAsk> result;
    if (!status.isAnswerableAsk() || !pendingAsks)
        return result;
    for (const auto& ask : *pendingAsks) {
        const auto* permission = ask.status.as<SessionStatus::NeedsPermission>();
        if (!ask.isLive || !permission)
            continue;
        // A permission whose tool call could not be read has no tool here and is still included.
        const auto& tool = permission->request.tool;
        // Plan approvals are never answered in bulk.
        if (tool && tool->as<ToolDetail::Plan>())
            continue;
        result.push_back(ask);
    }
    return result;
}

// Returns the first ask marked as possibly settled, and only while working or idle; in other
// statuses it stays unmentioned.
std::optional<PendingAsk> Session::quietAsk() const {
    if (!(status.is(SessionStatus::Case::working) || status.is(SessionStatus::Case::idle))) {
        return std::nullopt;
    }
    if (!pendingAsks)
        return std::nullopt;
    for (const auto& ask : *pendingAsks) {
        if (ask.mayNoLongerAsk)
            return ask;
    }
    return std::nullopt;
}

std::optional<std::string> Session::helperLabel(const PendingAsk& forAsk) const {
    // An agent that is no longer in the running list finds no match here and falls back to the
    // name carried by the ask.
    if (forAsk.agentID) {
        for (const auto& run : runningSubagents) {
            if (run.id == *forAsk.agentID)
                return SubagentDisplay::label(run, runningSubagents);
        }
    }
    if (forAsk.agentName)
        return SubagentDisplay::friendlyName(*forAsk.agentName);
    return std::nullopt;
}

}  // namespace brimlatch
