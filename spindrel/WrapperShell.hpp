// Recognising the shell an agent runs a hook command through. Some shells
// (dash as /bin/sh) do not replace themselves with the command's last
// program, so the helper's parent is a short-lived shell in the agent's
// terminal; the session belongs to the agent above it.
#pragma once

#include <string>
#include <vector>

namespace brimlatch::WrapperShell {

/// Whether a process's command line (program first) is a shell running one
/// command string: sh, dash, bash, zsh, fish or busybox sh with "-c" among
/// its options (alone or in a cluster such as "-lc"; fish also
/// "--command"). A shell running a script or reading its terminal, a login
/// shell included, is not one.
bool runsCommandString(const std::vector<std::string>& commandLine);

}  // namespace brimlatch::WrapperShell
