#include "spindrel/HookAncestry.hpp"

#include "Shared/Processes/ProcessArguments.hpp"
#include "Shared/Processes/ProcessTree.hpp"
#include "Shared/Processes/TerminalEnvironment.hpp"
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

}  // namespace

ProcessTreeWalk walkProcessTree(pid_t ppid, std::string_view engine) {
    ProcessTreeWalk walk;
    HookAncestry& ancestry = walk.ancestry;
    if (ppid >= 2) {
        ancestry.ancestorPIDs.push_back(ppid);
        auto above = ProcessTree::ancestors(ppid, ancestorLimit);
        ancestry.ancestorPIDs.insert(ancestry.ancestorPIDs.end(), above.begin(), above.end());
    }
    for (size_t index = 0; index < ancestry.ancestorPIDs.size(); ++index) {
        const int32_t pid = ancestry.ancestorPIDs[index];
        auto info = ProcessTree::info(pid);
        if (!info) {
            break;
        }
        if (auto name = info->terminalName()) {
            ancestry.tty = *name;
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
    walk.terminalEnv = TerminalEnvironment::capture(ownEnvironment());
    return walk;
}

}  // namespace brimlatch
