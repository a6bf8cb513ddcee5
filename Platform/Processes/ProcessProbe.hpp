// Questions about one process by its id: whether it still exists and how much
// CPU time it has used. Ids arrive from outside (hook facts), so any 64-bit
// value is answered without failing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace brimlatch::ProcessProbe {

/// Whether a process with this id exists. A process of another user counts
/// as alive; only "no such process" means gone. An id of 0 or below never
/// names a live process (signal 0 to such an id would reach a whole process
/// group and succeed), nor does one beyond the 32-bit range.
bool isAlive(std::int64_t pid);

/// The CPU time the process has used, all its threads (gone ones included),
/// in nanoseconds: its CPU clock to the nanosecond, else the user and system
/// clock ticks of /proc (10 ms each). Nothing when neither can be read.
std::optional<std::uint64_t> cpuTime(std::int64_t pid);

/// The user plus system CPU time of <proc>/<pid>/stat in nanoseconds, counted
/// in whole clock ticks; nothing when it cannot be read.
std::optional<std::uint64_t> cpuTimeInTicks(std::int64_t pid,
                                            const std::filesystem::path& proc = "/proc");

}  // namespace brimlatch::ProcessProbe
