// Moves what earlier versions kept in their support folders (under the
// product's former name, and under "Library" before the XDG folders) into the
// data folder, and their preferences file into the preferences folder, at
// every launch and before anything else touches those folders. Entries only ever move or stay:
// nothing in the current folder is overwritten, and the former folder goes only once it is empty.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace brimlatch::LegacySupportMigration {

/// Moves one entry; throws std::filesystem::filesystem_error on failure.
using Move =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
using Log = std::function<void(std::string_view line)>;

/// The support folders of earlier versions, newest first: the Brimlatch one
/// they kept under "Library/Application Support" in the home folder, and
/// the one of the product's former name beside it.
std::vector<std::filesystem::path> legacyDirectories();

/// The preferences file of earlier versions:
/// "Library/Preferences/app.brimlatch.Brimlatch.json" in the home folder.
std::filesystem::path legacyPreferencesFile();

/// A rename, or a copy and removal when the two folders are on different
/// volumes.
void moveEntry(const std::filesystem::path& from, const std::filesystem::path& to);

/// Moves each entry of `from` whose name `to` does not hold yet; the first
/// failing move is logged and ends the run. `log` receives the system-log
/// message (systemLog when empty).
void run(const std::filesystem::path& from, const std::filesystem::path& to,
         const Move& move = moveEntry, const Log& log = nullptr);

/// Moves the file `from` to `to` when `to` does not exist yet, creating its
/// folder; with both present both stay. A failure is logged like run's.
void moveFile(const std::filesystem::path& from, const std::filesystem::path& to,
              const Move& move = moveEntry, const Log& log = nullptr);

/// run() from each of legacyDirectories() into the data folder.
void migrateSupportFolders();
/// moveFile() from legacyPreferencesFile() to the settings file; before the
/// settings are first read.
void migratePreferences();

}  // namespace brimlatch::LegacySupportMigration
