// The command names of all running processes, read from /proc.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace brimlatch::ProcessTable {

/// The kernel keeps at most this many characters of a command name.
inline constexpr std::size_t commandNameLimit = 15;

/// Each running process's command name, in process-id order; empty when the
/// table cannot be read. A process that ends while the table is read is
/// skipped.
std::vector<std::string> commandNames(const std::filesystem::path& proc = "/proc");

}  // namespace brimlatch::ProcessTable
