// Which git branch an agent's folder is on, and whether the folder is a
// linked worktree.
#pragma once

#include <optional>
#include <string>

namespace brimlatch {

struct GitCheckout {
    /// The checked-out branch's short name; nothing for a detached or
    /// unreadable HEAD.
    std::optional<std::string> branch;
    /// True when the git folder's path contains "/worktrees/".
    bool isLinkedWorktree = false;
    /// The name of the folder that holds the ".git" entry.
    std::optional<std::string> worktreeName;

    friend bool operator==(const GitCheckout&, const GitCheckout&) = default;
};

}  // namespace brimlatch
