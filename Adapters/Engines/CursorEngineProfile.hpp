// Cursor's profile: its own "permission" decision form, its chat folders for
// titles and for telling real sessions, and its automatic modes. Its turn
// waits on the hook, so a held request is under the answer window.
#pragma once

#include <filesystem>
#include <vector>

#include "Adapters/Engines/EngineProfile.hpp"

namespace brimlatch {

struct CursorEngineProfile : EngineProfile {
    std::string decideEventName = "beforeShellExecution";
    bool supportsApprove = true;
    bool supportsAnswer = false;
    bool promptWaitsForHookFlag = true;
    bool turnWaitsOnHookFlag = true;
    bool decideFiresInEveryModeFlag = true;

    HookInstallTarget installTarget() const override;
    TranscriptFold::Parse transcriptLineParser() const override;
    TitleProvider sessionTitleProvider() const override;
    SessionTest sessionIndexProvider() const override;
    bool promptWaitsForHook() const override { return promptWaitsForHookFlag; }
    bool turnWaitsOnHook() const override { return turnWaitsOnHookFlag; }
    bool decideFiresInEveryMode() const override { return decideFiresInEveryModeFlag; }
    std::optional<std::string> autoMode(const HookEvent& event) const override;
    std::string encodeAllow(const std::optional<nlohmann::json>& updatedInput,
                            const std::optional<nlohmann::json>& updatedPermissions) const override;
    std::string encodeDeny(const std::string& message) const override;

    /// Whether some entry of one of `chatsDirectories` holds an entry named
    /// after the session.
    static bool hasChat(const std::string& sessionID,
                        const std::vector<std::filesystem::path>& chatsDirectories);
};

}  // namespace brimlatch
