// Gemini CLI's profile: observed only, so both decisions are empty bytes; it
// reports no reliable turn end, so quiet time ends a turn.
#pragma once

#include "Adapters/Engines/EngineProfile.hpp"

namespace brimlatch {

struct GeminiEngineProfile : EngineProfile {
    std::string decideEventName = "__brimlatch_observe__";
    bool supportsApprove = false;
    bool supportsAnswer = false;

    HookInstallTarget installTarget() const override;
    TranscriptFold::Parse transcriptLineParser() const override;
    bool infersDoneWhenIdle() const override { return true; }
    std::string encodeAllow(const std::optional<nlohmann::json>&,
                            const std::optional<nlohmann::json>&) const override {
        return {};
    }
    std::string encodeDeny(const std::string&) const override { return {}; }
};

}  // namespace brimlatch
