// Ties a session's terminal binding to the desktop application that shows it:
// the first regular application among a process's ancestors, the application
// that hosts a terminal's owner process, and dropping a binding to an
// application that has no windows of its own. Without a desktop there are no
// applications, and a binding keeps its terminal and process only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/Session/TerminalBinding.hpp"
#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch::TerminalBinder {

struct HostApp {
    std::int64_t pid = 0;
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    friend bool operator==(const HostApp&, const HostApp&) = default;
};

/// Clears the application of a binding whose bundle identifier runs only as
/// background or accessory applications; a binding to a shared server, or
/// to an application that is not running, is left as it is.
void dropBackgroundBinding(TerminalBinding& binding, RunningApplications& applications);

/// The first regular application among the ancestors, nearest first.
std::optional<HostApp> resolveHostApp(const std::vector<std::int64_t>& ancestorPIDs,
                                      RunningApplications& applications);

/// The running application that is the process or one of its ancestors.
std::optional<RunningApplication> resolveApp(std::int64_t ownerPID,
                                             RunningApplications& applications);

}  // namespace brimlatch::TerminalBinder
