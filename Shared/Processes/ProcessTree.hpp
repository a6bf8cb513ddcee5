// A process's kernel record and its chain of parents, read from /proc. The
// hook helper walks its ancestors to find the terminal and the agent that
// started it; the application ties agents, terminals and servers together.
// Every call reads afresh; nothing fails loudly.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::ProcessTree {

/// What the kernel keeps about one process (/proc/<pid>/stat and the owner of
/// /proc/<pid>).
struct ProcessInfo {
    int32_t pid = 0;
    int32_t parentPID = 0;
    /// The short command name (at most 15 bytes on Linux), as the kernel keeps it.
    std::string command;
    /// The state letter: 'R', 'S', 'D', 'Z' (zombie), 'T', …
    char state = '?';
    int32_t processGroup = 0;
    int32_t session = 0;
    /// The controlling terminal's device number; 0 when there is none.
    uint64_t terminalDevice = 0;
    /// The foreground process group of the controlling terminal, -1 when none.
    int32_t terminalProcessGroup = -1;
    /// When the process started, in clock ticks after boot.
    uint64_t startTicks = 0;
    /// The real user owning the process.
    uid_t userID = 0;

    /// True when the process has a controlling terminal.
    bool hasTerminal() const { return terminalDevice != 0; }
    /// The controlling terminal's name without "/dev/" ("pts/3", "tty1"), the
    /// form `ps -o tty=` prints; nothing without a terminal.
    std::optional<std::string> terminalName() const;
    /// When the process started, in seconds since 1970; nothing when the boot
    /// time cannot be read.
    std::optional<double> startedAt() const;

    friend bool operator==(const ProcessInfo&, const ProcessInfo&) = default;
};

/// The parent, the parent's parent and so on, nearest first: at most `limit`
/// of them, stopping when a record cannot be read or a parent is below 2 (so
/// 0 and 1 never appear). The process itself is not included.
std::vector<int32_t> ancestors(int32_t pid, int limit);

/// The process's record, or nothing when it does not exist or cannot be read.
std::optional<ProcessInfo> info(int32_t pid);

/// The name of a terminal's device number without "/dev/": "pts/N" for a
/// pseudo-terminal, else the character device's name in /dev ("tty1").
/// Nothing for 0 or a number no device in /dev carries.
std::optional<std::string> terminalName(uint64_t device);

/// Parses the text of a /proc/<pid>/stat file (the owner is left 0).
std::optional<ProcessInfo> parseStat(std::string_view text);

}  // namespace brimlatch::ProcessTree
