// Running one short-lived external tool to completion under a hard time limit
// and collecting what it printed on standard output.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimlatch::HelperProcess {

struct Output {
    /// The exit code when the child exited normally, else the number of the
    /// signal that ended it.
    int32_t status = 0;
    /// Everything the child wrote to standard output.
    std::string data;

    /// `data` as UTF-8 (invalid sequences replaced by U+FFFD, not trimmed) when
    /// `status` is 0; nothing otherwise.
    std::optional<std::string> text() const;

    friend bool operator==(const Output&, const Output&) = default;
};

/// Runs `executable` (an absolute path) with `arguments` (without the program
/// name). `environment`, when given, replaces the whole inherited environment.
/// Standard input and standard error are the null device.
///
/// Blocks for at most `timeout` plus the time to kill the child. The
/// child runs in a session (and process group) of its own; when it has not
/// ended in time the whole group is killed with SIGKILL, reaped, and the
/// answer is nothing. Nothing is also the answer when the child cannot be
/// started. A child that has ended but left a grandchild holding its output
/// open is answered with what was read when the deadline passes.
/// No threads are used: the hook helper runs this too.
std::optional<Output> run(const std::string& executable, const std::vector<std::string>& arguments,
                          const std::optional<std::map<std::string, std::string>>& environment,
                          std::chrono::milliseconds timeout);

}  // namespace brimlatch::HelperProcess
