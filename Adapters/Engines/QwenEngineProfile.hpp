// Qwen Code's profile: the hook-output decision form without grant rules (it
// reads none), its turn waits on the hook, it starts a call only once
// approved, and "yolo" mode approves by itself.
#pragma once

#include "Adapters/Engines/EngineProfile.hpp"

namespace brimlatch {

struct QwenEngineProfile : EngineProfile {
    std::string decideEventName = "PermissionRequest";
    bool supportsApprove = true;
    bool supportsAnswer = false;
    bool promptWaitsForHookFlag = true;
    bool turnWaitsOnHookFlag = true;
    bool startsCallOnceApprovedFlag = true;

    HookInstallTarget installTarget() const override;
    TranscriptFold::Parse transcriptLineParser() const override;
    bool promptWaitsForHook() const override { return promptWaitsForHookFlag; }
    bool turnWaitsOnHook() const override { return turnWaitsOnHookFlag; }
    bool startsCallOnceApproved() const override { return startsCallOnceApprovedFlag; }
    std::optional<std::string> autoMode(const HookEvent& event) const override;
    std::string encodeAllow(const std::optional<nlohmann::json>& updatedInput,
                            const std::optional<nlohmann::json>& updatedPermissions) const override;
};

}  // namespace brimlatch
