/*
 * Connects Claude Code's profile to the parsers, clock and session index that do the work. Most
 * methods only hand back a function for the caller to run later; the install target and the auto
 * mode are worked out at once.
 */
#include "Adapters/Engines/ClaudeEngineProfile.hpp"

#include "Ingestion/Indexes/ClaudeDesktopSessionIndex.hpp"
#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Transcripts/TranscriptActivity.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"
#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch {

HookInstallTarget ClaudeEngineProfile::installTarget() const {
    return HookInstaller::claudeTarget();
}

TranscriptFold::Parse ClaudeEngineProfile::transcriptLineParser() const {
    return TranscriptParser::parse;
}

EngineProfile::TitleProvider ClaudeEngineProfile::desktopSessionProvider() const {
    // The lambda captures nothing, so it does not depend on the lifetime of this profile. The
    // sessions directory is asked for at each call, and a session without a record gives an empty
    // result rather than an error.
    return [](const std::string& sessionID) -> std::optional<std::string> {
        auto record = ClaudeDesktopSessionIndex::record(sessionID,
                                                        AppPaths::claudeDesktopSessionsDirectory());
        if (!record) {
            return std::nullopt;
        }
        return record->localID;
    };
}

TranscriptFold::Read ClaudeEngineProfile::transcriptLineReader() const {
    return TranscriptParser::read;
}

TranscriptFold::TurnClock ClaudeEngineProfile::turnActivityClock() const {
    return TranscriptActivity::claudeTurnEventDate;
}

std::optional<std::string> ClaudeEngineProfile::autoMode(const HookEvent& event) const {
    return modeRule(event, "dontAsk", "Claude Code's dontAsk mode");
}

}  // namespace brimlatch
