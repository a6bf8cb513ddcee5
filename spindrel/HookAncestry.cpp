#include "spindrel/HookAncestry.hpp"

#include <unistd.h>

#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"
#include "Shared/Processes/WrapperShell.hpp"
#include "spindrel/CodexAppServer.hpp"

extern char** environ;

namespace brimlatch {

namespace {

constexpr int ancestorLimit = 14;

std::map<std::string, std::string> ownEnvironment() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text = *entry;
        auto equals = text.find('=');
        if (equals != std::string_view::npos) {
            environment.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return environment;
}

/// Whether the process reads its standard input from its terminal `tty`;
/// also when that cannot be told.
bool readsTerminal(int32_t pid, const std::string& tty) {
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
    char target[256];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length < 0 || static_cast<size_t>(length) >= sizeof target) {
        return true;
    }
    return std::string_view(target, static_cast<size_t>(length)) == "/dev/" + tty;
}

/// A shell running one command string, or a script file on input other than
/// its terminal, whose parent still lives: the agent that ran the hook
/// command, or a shell it ran it through, as a rule. An agent hands a hook
/// its input on standard input: a script shell reading the terminal is the
/// user's own, or the agent itself. Once the agent is gone the shell is
/// an orphan, and then it is the one that still holds the terminal.
bool isPassedOverShell(const ProcessTree::ProcessInfo& info, const std::string& tty) {
    if (info.parentPID < 2) {
        return false;
    }
    auto parent = ProcessTree::info(info.parentPID);
    if (!parent || parent->state == 'Z') {
        return false;
    }
    auto commandLine = ProcessArguments::commandLine(info.pid);
    if (!commandLine) {
        return false;
    }
    switch (WrapperShell::role(*commandLine)) {
        case WrapperShell::Role::commandString:
            return true;
        case WrapperShell::Role::scriptFile:
            return !readsTerminal(info.pid, tty);
        case WrapperShell::Role::other:
            break;
    }
    return false;
}

}  // namespace

ProcessTreeWalk walkProcessTree(pid_t ppid, std::string_view engine) {
    ProcessTreeWalk walk;
    HookAncestry& ancestry = walk.ancestry;
    if (ppid >= 2) {
        ancestry.ancestorPIDs.push_back(ppid);
        auto above = ProcessTree::ancestors(ppid, ancestorLimit);
        ancestry.ancestorPIDs.insert(ancestry.ancestorPIDs.end(), above.begin(), above.end());
    }
    // A shell that runs the hook command, or a script that command names,
    // in the agent's terminal is passed over while the process above it
    // lives: the terminal's owner is the first process above it in the same
    // terminal that is not such a shell. When
    // there is none (the shell was started there by itself, or its agent is
    // gone), the nearest such shell keeps the terminal.
    std::optional<int32_t> nearestShell;
    for (size_t index = 0; index < ancestry.ancestorPIDs.size(); ++index) {
        const int32_t pid = ancestry.ancestorPIDs[index];
        auto info = ProcessTree::info(pid);
        if (!info) {
            break;
        }
        const auto name = info->terminalName();
        if (nearestShell && name != ancestry.tty) {
            break;
        }
        if (name) {
            ancestry.tty = *name;
            if (isPassedOverShell(*info, *name)) {
                nearestShell = nearestShell.value_or(pid);
                continue;
            }
            ancestry.ttyOwnerPID = pid;
            break;
        }
        if (engine == "codex") {
            auto read = ProcessArguments::read(pid);
            auto parsed = read ? ProcessArguments::parse(*read) : std::nullopt;
            if (parsed && CodexAppServer::isShared(parsed->arguments)) {
                ancestry.ancestorPIDs.resize(index + 1);
                ancestry.sharedServerPID = pid;
                // A shared server's environment says nothing about any one
                // session's terminal.
                return walk;
            }
        }
    }
    if (ancestry.tty && !ancestry.ttyOwnerPID) {
        ancestry.ttyOwnerPID = nearestShell;
    }
    walk.terminalEnv = TerminalEnvironment::capture(ownEnvironment());
    return walk;
}

}  // namespace brimlatch
