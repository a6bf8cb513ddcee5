/*
 * Connects Qwen to its installer target and line parser, and otherwise reuses the shared mode
 * comparison and hook-output form with its own arguments.
 */
#include "Adapters/Engines/QwenEngineProfile.hpp"

#include <nlohmann/json.hpp>

#include "Ingestion/Install/HookInstaller.hpp"
#include "Ingestion/Transcripts/QwenTranscriptParser.hpp"

namespace brimlatch {

HookInstallTarget QwenEngineProfile::installTarget() const {
    return HookInstaller::qwenTarget();
}

TranscriptFold::Parse QwenEngineProfile::transcriptLineParser() const {
    return QwenTranscriptParser::parse;
}

std::optional<std::string> QwenEngineProfile::autoMode(const HookEvent& event) const {
    return modeRule(event, "yolo", "Qwen's yolo mode");
}

std::string QwenEngineProfile::encodeAllow(const std::optional<nlohmann::json>& updatedInput,
                                           const std::optional<nlohmann::json>&) const {
    // Grant rules are dropped here whatever the caller passed; a deny carries none, so the
    // inherited encoder serves for it.
    return HookOutputForm::allow(updatedInput, std::nullopt);
}

}  // namespace brimlatch
