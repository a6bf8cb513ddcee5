// Which desktop application a terminal binding names: the regular application
// (one with a bundle identifier that shows in the window switcher) that hosts
// a process, found among the process and its ancestors.
#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch::TerminalBinder {

/// Ancestors examined above the process itself.
inline constexpr int ancestorLimit = 15;

/// The first of `ownerPID` and its ancestors, nearest first, that is a
/// regular application of `applications`; none when none is, or the pid does
/// not fit a process id. Call on the main thread.
std::optional<RunningApplication> resolveApp(std::int64_t ownerPID,
                                             RunningApplications& applications);

}  // namespace brimlatch::TerminalBinder
