// The running processes as /proc shows them: every command name, and the
// processes that have a controlling terminal with their command lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brimlatch::ProcessTable {

/// The kernel keeps at most this many characters of a command name.
inline constexpr std::size_t commandNameLimit = 15;

/// The running processes' ids in ascending order; empty when the table
/// cannot be read.
std::vector<std::int32_t> processIDs(const std::filesystem::path& proc = "/proc");

struct NamedProcess {
    std::int32_t pid = 0;
    /// The command name as the kernel keeps it, repaired to UTF-8.
    std::string name;
    friend bool operator==(const NamedProcess&, const NamedProcess&) = default;
};

/// Each running process with its command name, in process-id order. A
/// process that ends while the table is read is skipped.
std::vector<NamedProcess> namedProcesses(const std::filesystem::path& proc = "/proc");

/// Each running process's command name, in process-id order; empty when the
/// table cannot be read.
std::vector<std::string> commandNames(const std::filesystem::path& proc = "/proc");

/// Bytes of a command line read, at most; the rest is left out.
inline constexpr std::size_t commandLineLimit = 65536;

/// A process on a terminal, as `ps -o pid=,tty=,args=` shows it.
struct TerminalProcess {
    std::int32_t pid = 0;
    /// The terminal without "/dev/" ("pts/3", "tty1").
    std::string tty;
    /// The arguments joined by single spaces, as UTF-8.
    std::string command;
    friend bool operator==(const TerminalProcess&, const TerminalProcess&) = default;
};

/// Every process with a controlling terminal and a command line, in
/// process-id order; empty when the table cannot be read. Processes without
/// arguments (kernel threads, zombies) and those that end while the table is
/// read are left out.
std::vector<TerminalProcess> terminalProcesses(const std::filesystem::path& proc = "/proc");

}  // namespace brimlatch::ProcessTable
