// The two small files through which the hook helper follows the application's
// presence: "app-path", where the application last recorded its bundle, and
// "app-missing-since", when the helper first found it missing.
#pragma once

#include <filesystem>
#include <optional>

#include "Shared/Text/Date.hpp"

namespace brimlatch::HookCleanup {

std::filesystem::path appPathFile();
std::filesystem::path missingSinceFile();

/// Creates the support folder, private to the user (0700); a failure is left
/// for the write to report.
void createSupportFolder();

/// Writes the application bundle's path to "app-path" and deletes the stamp.
void recordInstalledApp(const std::filesystem::path& at);
/// Nothing deletes "app-missing-since"; a date is written only when no
/// readable stamp is there, so the first sighting never moves.
void writeFirstMissing(std::optional<Date> date);
/// The stamp, or nothing when it is missing or not a number.
std::optional<Date> readFirstMissing();
/// The recorded bundle path, or nothing when missing, not UTF-8 or blank.
std::optional<std::filesystem::path> readRecordedPath();

}  // namespace brimlatch::HookCleanup
