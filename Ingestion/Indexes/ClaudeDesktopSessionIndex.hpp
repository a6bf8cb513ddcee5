// The session files of Claude's desktop app ("local_*.json" in its sessions
// folder), which tie the app's own session identifier to the Claude Code
// session identifiers that ran inside it. A Claude Code session seen through
// hooks is recognised as hosted by the app through them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch {

struct ClaudeDesktopSession {
    /// The app's own identifier ("sessionId"; may be empty).
    std::string localID;
    /// "cliSessionId" first, then "priorCliSessionIds", empty ones left out.
    std::vector<std::string> cliSessionIDs;
    bool archived = false;
    std::optional<std::string> title;

    friend bool operator==(const ClaudeDesktopSession&, const ClaudeDesktopSession&) = default;
};

namespace ClaudeDesktopSessionIndex {

/// Every readable session file at most three levels down in `directory`,
/// hidden entries skipped, in the order the folder lists them; empty when
/// the folder cannot be listed. Reads the files afresh on each call.
std::vector<ClaudeDesktopSession> sessions(const std::filesystem::path& directory);

/// The first session that is not archived and holds `cliSessionID`.
std::optional<ClaudeDesktopSession> record(std::string_view cliSessionID,
                                           const std::filesystem::path& directory);

}  // namespace ClaudeDesktopSessionIndex
}  // namespace brimlatch
