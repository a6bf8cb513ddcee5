// The command-line arguments and environment of another process of the same
// user, as the kernel keeps them. The application recognises agents, their
// terminal variables and the sockets of servers they talk to from these.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch::ProcessArguments {

struct Parsed {
    /// The program name as it was started, then its arguments.
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;

    friend bool operator==(const Parsed&, const Parsed&) = default;
};

/// The process's argument block: a 32-bit argument count in host byte order,
/// the executable path and its NUL padding, the NUL-terminated arguments, the
/// NUL-terminated NAME=value environment strings, and an empty string. Built
/// from /proc/<pid>/cmdline, exe and environ. Nothing when the process has
/// gone, is a zombie or kernel thread, or its environment is not ours to read
/// (another user's process, a non-dumpable one).
std::optional<std::string> read(int32_t pid);

/// Splits an argument block. Nothing when it is 4 bytes or shorter, declares
/// a negative count, or ends before every declared argument has begun.
/// Environment reading stops at the first empty string; a string without "="
/// is skipped; a later duplicate name wins. Text is decoded as UTF-8 with
/// invalid sequences replaced.
std::optional<Parsed> parse(std::string_view block);

/// Only the command line (program first), from /proc/<pid>/cmdline: cheaper
/// than read() where the environment is not needed. Nothing when the process
/// has gone or is a zombie or kernel thread.
std::optional<std::vector<std::string>> commandLine(int32_t pid);

/// parse(read(pid)).
std::optional<Parsed> lookup(int32_t pid);

}  // namespace brimlatch::ProcessArguments
