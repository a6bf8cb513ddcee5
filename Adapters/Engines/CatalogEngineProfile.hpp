// A catalogue agent's profile: it shares Claude Code's hook format, is
// observed only, and answers from its catalogue row.
#pragma once

#include "Adapters/Engines/EngineProfile.hpp"
#include "Core/Agents/AgentCatalog.hpp"

namespace brimlatch {

struct CatalogEngineProfile : EngineProfile {
    HookAgentSpec spec;

    explicit CatalogEngineProfile(HookAgentSpec spec) : spec(std::move(spec)) {}

    HookInstallTarget installTarget() const override;
    TranscriptFold::Parse transcriptLineParser() const override;
    TitleProvider sessionTitleProvider() const override { return spec.sessionTitleProvider; }

    /// The line parser of an engine's transcripts.
    static TranscriptFold::Parse lineParser(AgentKind engine);
};

}  // namespace brimlatch
