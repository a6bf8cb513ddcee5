// One provisioning pass over every agent: with the user's consent, the helper
// and the hook entries of every agent present on the machine are installed;
// without it, every entry of ours is removed from every agent that could hold
// one. Reports per engine what succeeded and what failed.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Ingestion/Install/HookInstallTarget.hpp"
#include "Ingestion/Install/HookInstaller.hpp"

namespace brimlatch::HookProvisioner {

enum class Action {
    /// Install the helper and the entries of every present agent.
    install,
    /// Remove the entries of ours everywhere.
    remove,
};

struct Outcome {
    /// Engines whose install or removal completed, in processing order.
    std::vector<std::string> succeeded;
    /// Engines whose install or removal threw, with the message to show.
    std::map<std::string, std::string> failed;
    /// Why the helper could not be copied; no entry was installed then.
    std::optional<std::string> helperFailure;

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

using FileExists = std::function<bool(const std::filesystem::path&)>;
using InstallHelper = std::function<void()>;
using TargetOperation = std::function<bool(const HookInstallTarget&)>;
using RemoveRetired = std::function<void()>;

/// The real file-system existence test (symbolic links followed).
bool existsOnDisk(const std::filesystem::path& path);
/// Copies the helper out of the running bundle.
void installBundledHelper();
/// Strips the retired agents' files under the hook lock.
void stripRetiredUnderLock();

/// Every agent's target, present or not, for removal: Claude Code, Codex,
/// Cursor, Gemini CLI, Qwen Code, then the catalogue agents. Built once.
const std::vector<HookInstallTarget>& allTargets();

/// `install` with consent, `remove` without.
Action action(bool consented);

/// The targets of the agents present on the machine: Claude Code always,
/// then Codex, Cursor, Gemini CLI and Qwen Code when their folders exist,
/// then each catalogue agent whose folder exists. Rebuilt on every call.
std::vector<HookInstallTarget> installedTargets(const FileExists& fileExists = existsOnDisk);

/// The targets to act on: installedTargets() for `install`, allTargets() for
/// `remove`.
std::vector<HookInstallTarget> targets(Action action, const FileExists& fileExists = existsOnDisk);

/// One provisioning pass. Retired agents' files are stripped first whatever
/// the consent; one agent's failure never stops the others. Failures are
/// logged to the system log.
Outcome apply(bool consented, const FileExists& fileExists = existsOnDisk,
              const InstallHelper& installHelper = installBundledHelper,
              const TargetOperation& install = HookInstaller::installHooks,
              const TargetOperation& remove = HookInstaller::removeHooks,
              const RemoveRetired& removeRetired = stripRetiredUnderLock);

/// The text shown and stored for a failure: its user-facing description.
std::string message(const std::exception& error);
std::string message(const std::exception_ptr& error);

}  // namespace brimlatch::HookProvisioner
