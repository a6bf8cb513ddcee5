/*
 * Works out which agents a provisioning pass touches and runs the pass so that a throw from one
 * agent's operation does not end it. With consent, apply puts the helper in place and then
 * installs into installedTargets; without it, apply removes from allTargets, so an agent whose
 * folder is gone is still tried. Results gather in one Outcome keyed by engineNamespace, and
 * caught exceptions become text through message.
 */
#include "Ingestion/Install/HookProvisioner.hpp"

#include <sys/stat.h>

#include "Core/Agents/AgentCatalog.hpp"
#include "Shared/Hooks/HookCleanup.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch::HookProvisioner {

namespace {

// The five fixed agents come first and the catalogue after them; a removal pass works through the
// targets, and so fills Outcome::succeeded, in this order.
std::vector<HookInstallTarget> buildAllTargets() {
    std::vector<HookInstallTarget> all{HookInstaller::claudeTarget(), HookInstaller::codexTarget(),
                                       HookInstaller::cursorTarget(), HookInstaller::geminiTarget(),
                                       HookInstaller::qwenTarget()};
    for (const auto& spec : AgentCatalog::hookAgents()) {
        all.push_back(HookInstaller::catalogTarget(spec));
    }
    return all;
}

// `what` must end with a space, because the engine name is appended to it directly.
void logFailure(std::string_view what, const HookInstallTarget& target,
                const std::string& message) {
    systemLog(std::string(what) + target.engineNamespace + " (" + target.configURL.string() +
              "): " + message);
}

}  // namespace

bool existsOnDisk(const std::filesystem::path& path) {
    struct stat info {};
    // Any stat error counts as absent, so a dangling link or a folder that may not be searched
    // gives false too.
    return ::stat(path.c_str(), &info) == 0;
}

void installBundledHelper() {
    HookInstaller::ensureHelperInstalled();
}

void stripRetiredUnderLock() {
    HookCleanup::withLock([] { HookCleanup::stripRetiredConfigs(); });
}

const std::vector<HookInstallTarget>& allTargets() {
    // Paths, environment and Claude's optional events are fixed at the first call; later changes
    // show up in installedTargets but not here. If building throws, the next call builds again.
    static const std::vector<HookInstallTarget> targets = buildAllTargets();
    return targets;
}

Action action(bool consented) {
    return consented ? Action::install : Action::remove;
}

std::vector<HookInstallTarget> installedTargets(const FileExists& fileExists) {
    // Presence is judged by the agent's folder: an agent whose folder exists
    // gets its configuration file created.
    std::vector<HookInstallTarget> present{HookInstaller::claudeTarget()};
    if (fileExists(AppPaths::codexDirectory())) {
        present.push_back(HookInstaller::codexTarget());
    }
    if (fileExists(AppPaths::home(".cursor"))) {
        present.push_back(HookInstaller::cursorTarget());
    }
    if (fileExists(AppPaths::geminiDirectory())) {
        present.push_back(HookInstaller::geminiTarget());
    }
    if (fileExists(AppPaths::qwenDirectory())) {
        present.push_back(HookInstaller::qwenTarget());
    }
    for (const auto& spec : AgentCatalog::hookAgents()) {
        if (fileExists(spec.configDirectory)) {
            present.push_back(HookInstaller::catalogTarget(spec));
        }
    }
    return present;
}

// apply makes this same choice itself instead of calling here, so a change to the rule belongs in
// both places.
std::vector<HookInstallTarget> targets(Action action, const FileExists& fileExists) {
    return action == Action::install ? installedTargets(fileExists) : allTargets();
}

// The bool from `install` and `remove` is ignored: an agent whose file needed no change counts as
// succeeded. If the second of three agents throws, `succeeded` holds the first and third and
// `failed` holds the second.
Outcome apply(bool consented, const FileExists& fileExists, const InstallHelper& installHelper,
              const TargetOperation& install, const TargetOperation& remove,
              const RemoveRetired& removeRetired) {
    try {
        removeRetired();
    } catch (...) {
        // The sweep of retired agents reports nothing and must not stop the pass.
    }
    Outcome outcome;

    if (action(consented) == Action::remove) {
        for (const auto& target : allTargets()) {
            try {
                remove(target);
                outcome.succeeded.push_back(target.engineNamespace);
            } catch (...) {
                auto text = message(std::current_exception());
                outcome.failed[target.engineNamespace] = text;
                logFailure("hook removal failed for ", target, text);
            }
        }
        return outcome;
    }

    try {
        // The hook entries run the helper, so it has to be in place before any entry is written. A
        // failure returns with `succeeded` and `failed` both empty and leaves entries from earlier
        // passes as they were.
        installHelper();
    } catch (...) {
        auto text = message(std::current_exception());
        outcome.helperFailure = text;
        systemLog("hook helper install failed: " + text);
        return outcome;
    }
    for (const auto& target : installedTargets(fileExists)) {
        try {
            install(target);
            outcome.succeeded.push_back(target.engineNamespace);
        } catch (...) {
            auto text = message(std::current_exception());
            outcome.failed[target.engineNamespace] = text;
            logFailure("hook install failed for ", target, text);
        }
    }
    return outcome;
}

std::string message(const std::exception& error) {
    // Our own failures (rewrite refusals, unreadable files, the lock) carry
    // their user-facing description as what(); the system's file errors
    // carry the operation, the reason and the paths.
    return error.what();
}

// Rethrows to recover the exception's type; anything not derived from std::exception gets the
// fixed text. `error` must not be null, which holds in apply because it passes
// std::current_exception() from inside a catch block.
std::string message(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return message(failure);
    } catch (...) {
        return "An unknown error occurred.";
    }
}

}  // namespace brimlatch::HookProvisioner
