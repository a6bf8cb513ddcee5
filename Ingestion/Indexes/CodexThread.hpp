// One row of the "threads" table of Codex's state database: where a
// conversation's rollout lies, where it runs and whether it is one of Codex's
// own helper threads.
#pragma once

#include <set>
#include <string>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct CodexThread {
    /// Never empty.
    std::string id;
    std::string rolloutPath;
    std::string cwd;
    std::string title;
    bool archived = false;
    /// Compared with "cli" and "exec"; a JSON object text may name a subagent.
    std::string source;
    std::string threadSource;
    Date updatedAt;
    /// The latest activity, to the millisecond where the database keeps it.
    Date activeAt;

    /// Thread sources that mark a helper thread: "subagent", "guardian_review".
    static const std::set<std::string>& helperThreadSources();

    friend bool operator==(const CodexThread&, const CodexThread&) = default;
};

}  // namespace brimlatch
