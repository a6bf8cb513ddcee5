// Taking our hook entries out of agents' configuration files on disk: the list
// of files that may hold them, one file at a time (keeping every byte outside
// "hooks"), and every file at once under the hook lock.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::HookCleanup {

/// An agent's configuration file and the backup kept beside it.
using ConfigPair = AppPaths::ConfigAndBackup;

/// Agents' configuration files that may hold our entries, in stripping order.
std::vector<ConfigPair> configs();
/// Agents that are no longer served; their entries are only ever removed.
std::vector<ConfigPair> retiredConfigs();

/// Strips one file, keeping every byte outside "hooks" when it has comments
/// or trailing commas. The previous text goes to `backupTo` first. Answers
/// whether the file changed; throws when it cannot be rewritten or written.
bool strip(const std::filesystem::path& configAt,
           const std::optional<std::filesystem::path>& backupTo);
/// Strips a retired agent's file: the backup is refreshed only when one
/// exists, and without one a file left as an empty object is deleted.
bool stripRetired(const std::filesystem::path& configAt, const std::filesystem::path& backup);

/// Under the hook lock, strips every known file; answers the changed files
/// (configs first, then retired ones), or nothing changed when the lock file
/// cannot be opened.
std::vector<std::filesystem::path> stripAllConfigs();
/// The retired half of stripAllConfigs() alone, under the hook lock.
std::vector<std::filesystem::path> stripRetiredConfigs();

}  // namespace brimlatch::HookCleanup
