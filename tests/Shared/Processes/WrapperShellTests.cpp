/*
 * Checks how a command line is sorted into three roles: a shell given a command string, a shell
 * given a script file, and everything else. A table pairs argument lists with the expected role,
 * and each one is also put to the yes-or-no question built on the roles. No process is started;
 * the arguments alone decide.
 */
#include "Shared/Processes/WrapperShell.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimlatch {
namespace {

using WrapperShell::Role;

TEST(WrapperShell, readsWhatAShellWasStartedToDo) {
    struct Case {
        std::vector<std::string> commandLine;
        Role expected;
    };
    // What matters is which arguments are options, which are values of options and which is the
    // first one left over. In "bash -o pipefail wrap.sh" the word pipefail belongs to -o, so
    // wrap.sh is the script; without wrap.sh nothing is left and the role is other. The flag -i
    // turns a script run into other, yet "-ic" still counts as a command string.
    const Case cases[] = {
        // Command strings, however the options around "-c" are spelt.
        {{"/bin/sh", "-c", "hook"}, Role::commandString},
        {{"/bin/bash", "-ec", "hook"}, Role::commandString},
        {{"bash", "-lc", "hook"}, Role::commandString},
        {{"/bin/bash", "-o", "pipefail", "-c", "hook"}, Role::commandString},
        {{"/bin/bash", "+O", "extglob", "-c", "hook"}, Role::commandString},
        {{"zsh", "-eo", "pipefail", "-c", "hook"}, Role::commandString},
        {{"/usr/bin/busybox", "sh", "-c", "hook"}, Role::commandString},
        {{"/usr/bin/fish", "--command", "hook"}, Role::commandString},
        {{"/usr/bin/fish", "--command=hook"}, Role::commandString},
        {{"fish", "-c", "hook"}, Role::commandString},
        {{"/bin/bash", "-ic", "hook"}, Role::commandString},
        // Script files, run without a terminal's prompt.
        {{"/bin/sh", "/home/u/wrap.sh"}, Role::scriptFile},
        {{"sh", "-e", "/home/u/wrap.sh", "--engine", "claude"}, Role::scriptFile},
        {{"/bin/bash", "-o", "pipefail", "wrap.sh"}, Role::scriptFile},
        {{"/bin/bash", "+O", "extglob", "wrap.sh"}, Role::scriptFile},
        {{"/bin/bash", "--norc", "--rcfile", "rc", "wrap.sh"}, Role::scriptFile},
        {{"/bin/bash", "--", "-named-oddly.sh"}, Role::scriptFile},
        {{"/bin/dash", "-", "wrap.sh"}, Role::scriptFile},
        {{"/usr/bin/busybox", "sh", "wrap.sh"}, Role::scriptFile},
        {{"fish", "--init-command", "set x 1", "wrap.fish"}, Role::scriptFile},
        {{"fish", "-C", "set x 1", "wrap.fish"}, Role::scriptFile},
        // The value of an option is not the script: nothing is left to run.
        {{"/bin/bash", "-o", "pipefail"}, Role::other},
        {{"/bin/bash", "+O", "extglob"}, Role::other},
        {{"/bin/bash", "--rcfile", "rc"}, Role::other},
        {{"fish", "--init-command", "set x 1"}, Role::other},
        // The user's own shells: reading the terminal or standard input.
        {{"-bash"}, Role::other},
        {{"/bin/sh", "-l"}, Role::other},
        {{"/bin/bash", "-i", "wrap.sh"}, Role::other},
        {{"fish", "--interactive", "wrap.fish"}, Role::other},
        {{"/bin/sh", "-s", "wrap.sh"}, Role::other},
        {{"/bin/sh", "--"}, Role::other},
        {{"/bin/sh", ""}, Role::other},
        // Not shells.
        {{"/usr/bin/busybox", "ls", "-c"}, Role::other},
        {{"/usr/bin/python3", "wrap.py"}, Role::other},
        {{"/usr/bin/bashful", "-c", "hook"}, Role::other},
        {{}, Role::other},
    };
    for (const auto& c : cases) {
        // Brackets around each argument make empty ones and word limits visible in a failure:
        // "/bin/sh" with an empty argument shows as [/bin/sh][].
        std::string shown;
        for (const auto& argument : c.commandLine)
            shown += "[" + argument + "]";
        EXPECT_EQ(WrapperShell::role(c.commandLine), c.expected) << shown;
        // Both a command string and a script file count as running a hook command; only the role
        // other does not.
        EXPECT_EQ(WrapperShell::runsHookCommand(c.commandLine), c.expected != Role::other) << shown;
    }
}

}  // namespace
}  // namespace brimlatch
