// Recognising the shell an agent runs a hook command through. Some shells
// (dash as /bin/sh) do not replace themselves with the command's last
// program, and a hook command may name a script, which its shell runs in a
// shell of its own; either way the helper's parent is a short-lived shell in
// the agent's terminal, and the session belongs to the agent above it.
#pragma once

#include <string>
#include <vector>

namespace brimlatch::WrapperShell {

/// What a shell process was started to do, read from its options.
enum class Role {
    /// Not a shell, or a shell reading commands from its terminal or its
    /// input: the user's own.
    other,
    /// Runs one command string ("-c", alone or in a cluster such as "-lc";
    /// fish also "--command").
    commandString,
    /// Runs a script file, not interactively ("sh /path/wrap.sh").
    scriptFile,
};

/// The role of a process's command line (program first) when it is sh,
/// dash, bash, zsh, fish or busybox sh.
Role role(const std::vector<std::string>& commandLine);

/// Whether the command line is a shell that only runs a command string or a
/// script file, the ways an agent runs a hook command; a shell reading its
/// terminal, a login shell included, is not one.
bool runsHookCommand(const std::vector<std::string>& commandLine);

}  // namespace brimlatch::WrapperShell
