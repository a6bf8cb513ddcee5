// Claude Code's profile: the hook-output decision form with grant rules, its
// own transcript reader and turn clock, the desktop app's session index, and
// the "dontAsk" mode in which it approves by itself.
#pragma once

#include "Adapters/Engines/EngineProfile.hpp"

namespace brimlatch {

struct ClaudeEngineProfile : EngineProfile {
    std::string decideEventName = "PermissionRequest";
    bool supportsApprove = true;
    bool supportsAnswer = true;
    bool forwardsUpdatedPermissionsFlag = true;
    bool transcriptIsNamedAfterSessionFlag = true;
    bool waitsForFirstActivityFlag = true;

    HookInstallTarget installTarget() const override;
    TranscriptFold::Parse transcriptLineParser() const override;
    TitleProvider desktopSessionProvider() const override;
    TranscriptFold::TurnClock turnActivityClock() const override;
    TranscriptFold::Read transcriptLineReader() const override;
    bool forwardsUpdatedPermissions() const override { return forwardsUpdatedPermissionsFlag; }
    bool transcriptIsNamedAfterSession() const override {
        return transcriptIsNamedAfterSessionFlag;
    }
    bool waitsForFirstActivity() const override { return waitsForFirstActivityFlag; }
    std::optional<std::string> autoMode(const HookEvent& event) const override;
};

}  // namespace brimlatch
