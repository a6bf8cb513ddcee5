#include "spindrel/HookAncestry.hpp"

#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"
#include "spindrel/CodexAppServer.hpp"
#include "spindrel/WrapperShell.hpp"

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

/// A shell running one command string whose parent still lives: the agent
/// that ran the hook command, as a rule. Once the agent is gone the shell is
/// an orphan, and then it is the one that still holds the terminal.
bool isPassedOverShell(const ProcessTree::ProcessInfo& info) {
    if (info.parentPID < 2) {
        return false;
    }
    auto parent = ProcessTree::info(info.parentPID);
    if (!parent || parent->state == 'Z') {
        return false;
    }
    auto commandLine = ProcessArguments::commandLine(info.pid);
    return commandLine && WrapperShell::runsCommandString(*commandLine);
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
    // A shell that runs the hook command in the agent's terminal is passed
    // over while the agent above it lives: the terminal's owner is the first
    // process above it in the same terminal that is not such a shell. When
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
            if (isPassedOverShell(*info)) {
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
