// A session that can be taken up again after the application restarts: what
// an engine's recent-sessions reader hands to its adapter.
#pragma once

#include <optional>
#include <string>

namespace brimlatch {

struct RecoveredSessionRecord {
    std::string id;
    std::string transcriptPath;
    std::optional<std::string> cwd;
    /// The bundle identifier of the desktop application hosting the session.
    std::optional<std::string> hostBundleID;

    friend bool operator==(const RecoveredSessionRecord&, const RecoveredSessionRecord&) = default;
};

}  // namespace brimlatch
