// Landing on a session inside Claude's desktop app: once the app is in
// front, find the session's row in its sidebar, press it and wait until the
// main pane shows that conversation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Actions/Jump/JumpFailure.hpp"
#include "Core/Runtime/MainTask.hpp"
#include "Core/Session/Session.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch {

struct ClaudeDesktopFocusStrategy {
    static constexpr std::chrono::milliseconds pollInterval{100};
    static constexpr int sidebarRetries = 10;
    static constexpr int codeModePolls = 20;
    static constexpr int panePolls = 40;

    std::vector<std::string> bundleIDs;
    /// The title the app's own session record gives the session.
    std::optional<std::string> recordTitle;

    /// Presses the session's row and confirms the pane switched. The app is
    /// already in front.
    MainTask<JumpOutcome> land(Session session, RunningApplication app) const;
    /// Whether `land` focused the session.
    MainTask<bool> focus(Session session, RunningApplication app) const;
};

}  // namespace brimlatch
