// What the walk up the helper's process tree found: the agent's ancestors, the
// terminal it runs in, or the shared Codex app server that hides it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch {

struct HookAncestry {
    /// Nearest ancestor first; at most 15.
    std::vector<int32_t> ancestorPIDs;
    /// The controlling terminal's device name without "/dev/" ("pts/3").
    std::optional<std::string> tty;
    /// The ancestor that has that terminal, passing over shells that only run
    /// the hook command for a live agent; present exactly with `tty`.
    std::optional<int32_t> ttyOwnerPID;
    /// A shared Codex app server that cut the walk; then there is no terminal.
    std::optional<int32_t> sharedServerPID;
};

struct ProcessTreeWalk {
    HookAncestry ancestry;
    /// The helper's terminal variables; empty when a shared server cut the walk.
    std::map<std::string, std::string> terminalEnv;
};

/// Walks up from the helper's parent `ppid`; only for engine "codex" are
/// ancestors tested for a shared app server.
ProcessTreeWalk walkProcessTree(pid_t ppid, std::string_view engine);

}  // namespace brimlatch
