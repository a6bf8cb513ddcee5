// Moves what earlier versions kept in the support folder under the product's
// former name into the current support folder, at every launch and before
// anything else touches that folder. Entries only ever move or stay: nothing
// in the current folder is overwritten, and the former folder goes only once
// it is empty.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace brimlatch::LegacySupportMigration {

/// Moves one entry; throws std::filesystem::filesystem_error on failure.
using Move =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)>;
using Log = std::function<void(std::string_view line)>;

/// "Library/Application Support/Fernwick" in the home folder.
std::filesystem::path legacyDirectory();

/// A rename, or a copy and removal when the two folders are on different
/// volumes.
void moveEntry(const std::filesystem::path& from, const std::filesystem::path& to);

/// Moves each entry of `from` whose name `to` does not hold yet; the first
/// failing move is logged and ends the run. `log` receives the system-log
/// message without its "Brimlatch: " prefix.
void run(const std::filesystem::path& from, const std::filesystem::path& to,
         const Move& move = moveEntry, const Log& log = nullptr);

}  // namespace brimlatch::LegacySupportMigration
