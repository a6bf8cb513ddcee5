/*
 * Answers the profile questions for a catalogue agent from its spec, taking the install target
 * from the row and the transcript parser from the engine the row names, if it names one.
 */
#include "Adapters/Engines/CatalogEngineProfile.hpp"

#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Transcripts/CodexTranscriptParser.hpp"
#include "Ingestion/Transcripts/CursorTranscriptParser.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"
#include "Ingestion/Transcripts/TranscriptParser.hpp"

namespace brimlatch {

HookInstallTarget CatalogEngineProfile::installTarget() const {
    return HookInstaller::catalogTarget(spec);
}

TranscriptFold::Parse CatalogEngineProfile::transcriptLineParser() const {
    // A row without an engine gives an empty Parse, as does an engine without a parser, so callers
    // must test the result before calling it.
    return spec.transcriptLineParser ? lineParser(*spec.transcriptLineParser)
                                     : TranscriptFold::Parse{};
}

TranscriptFold::Parse CatalogEngineProfile::lineParser(AgentKind engine) {
    switch (engine) {
        case AgentKind::claudeCode:
            return TranscriptParser::parse;
        case AgentKind::codex:
            return CodexTranscriptParser::parse;
        case AgentKind::cursor:
            return CursorTranscriptParser::parse;
        case AgentKind::gemini:
            return GeminiTranscriptParser::parse;
        case AgentKind::qwen:
            return QwenTranscriptParser::parse;
        // These kinds are listed by name and there is no default case, so a compiler that checks
        // switches over enums can warn when a new kind is not handled here.
        case AgentKind::opencode:
        case AgentKind::hookAgent:
        case AgentKind::detected:
            break;
    }
    return {};
}

}  // namespace brimlatch
