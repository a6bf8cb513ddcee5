/*
 * Picks the installer's Gemini target and hands out the Gemini line parser as a function, which
 * the caller runs on each transcript line.
 */
#include "Adapters/Engines/GeminiEngineProfile.hpp"

#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Transcripts/GeminiTranscriptParser.hpp"

namespace brimlatch {

HookInstallTarget GeminiEngineProfile::installTarget() const {
    return HookInstaller::geminiTarget();
}

TranscriptFold::Parse GeminiEngineProfile::transcriptLineParser() const {
    return GeminiTranscriptParser::parse;
}

}  // namespace brimlatch
