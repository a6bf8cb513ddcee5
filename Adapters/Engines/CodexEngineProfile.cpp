/*
 * Supplies Codex's parsers, clock and lookups, mostly as functions that run later and capture
 * nothing of the profile. Titles come from the session index file, while the checks for real and
 * helper sessions read one thread from the database. Static functions take the file or database
 * path as a parameter, and the providers fill in the application's own paths at each call.
 */
#include "Adapters/Engines/CodexEngineProfile.hpp"

#include "Ingestion/Approvals/CodexRolloutApprovals.hpp"
#include "Ingestion/Indexes/CodexSessionIndex.hpp"
#include "Ingestion/Indexes/CodexThreadIndex.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

HookInstallTarget CodexEngineProfile::installTarget() const {
    return HookInstaller::codexTarget();
}

TranscriptFold::Parse CodexEngineProfile::transcriptLineParser() const {
    return CodexTranscriptParser::parse;
}

std::optional<std::string> CodexEngineProfile::title(const std::string& sessionID,
                                                     const std::filesystem::path& indexURL) {
    auto text = readFile(indexURL);
    if (!text) {
        return std::nullopt;
    }
    return CodexSessionIndex::title(sessionID, *text);
}

EngineProfile::TitleProvider CodexEngineProfile::sessionTitleProvider() const {
    return [](const std::string& sessionID) {
        return title(sessionID, AppPaths::codexSessionIndex());
    };
}

bool CodexEngineProfile::isHelperThread(const CodexThread& thread) {
    if (CodexThread::helperThreadSources().contains(thread.threadSource)) {
        return true;
    }
    // The source is searched as text, not parsed. {"subagent":"x"} matches, a plain word without
    // the brace does not, and the closing quote keeps a longer key such as "subagents" from
    // matching.
    return thread.source.starts_with("{") &&
           thread.source.find("\"subagent\"") != std::string::npos;
}

// The answer has three states: true for a helper thread, false for an ordinary one, and empty when
// the identifier is refused or no thread is found. The two providers below each settle the empty
// case for themselves.
std::optional<bool> CodexEngineProfile::isHelperSession(const std::string& sessionID,
                                                        const std::filesystem::path& databaseURL) {
    if (!namesOneSession(sessionID)) {
        return std::nullopt;
    }
    auto thread = CodexThreadIndex::thread(sessionID, databaseURL);
    if (!thread) {
        return std::nullopt;
    }
    return isHelperThread(*thread);
}

EngineProfile::SessionTest CodexEngineProfile::sessionIndexProvider() const {
    return [](const std::string& sessionID) {
        auto helper = isHelperSession(sessionID, CodexThreadIndex::databaseURL());
        // A session passes only if its thread was found and is not a helper. An unknown session
        // therefore fails both this test and the helper test, so neither may be used as the
        // negation of the other.
        return helper && !*helper;
    };
}

EngineProfile::SessionTest CodexEngineProfile::helperSessionProvider() const {
    return [](const std::string& sessionID) {
        return isHelperSession(sessionID, CodexThreadIndex::databaseURL()).value_or(false);
    };
}

TranscriptFold::Read CodexEngineProfile::transcriptLineReader() const {
    return CodexTranscriptParser::read;
}

TranscriptFold::TurnClock CodexEngineProfile::turnActivityClock() const {
    return TranscriptActivity::codexTurnEventDate;
}

EngineProfile::RecentSessionsProvider CodexEngineProfile::recentSessionsProvider() const {
    // The lookup is given the same clock that turnActivityClock returns, so both judge turn events
    // by one rule.
    return [](Date since) {
        return CodexThreadIndex::recentSessions(since, CodexThreadIndex::databaseURL(),
                                                TranscriptActivity::codexTurnEventDate);
    };
}

EngineProfile::ApprovalRouteProvider CodexEngineProfile::approvalRouteProvider() const {
    return [](const ApprovalRouteQuery& query) { return CodexRolloutApprovals::route(query); };
}

std::optional<std::string> CodexEngineProfile::autoMode(const HookEvent& event) const {
    return modeRule(event, "bypassPermissions", "Codex's never-ask approval policy");
}

}  // namespace brimlatch
